#pragma once

#include "desktop/content/files/ContentFiles.h"
#include "services/IFilterService.h"

// The kinds of content file that the engine reads: import filters and connections.
class EngineContentFiles : public ContentFiles {
public:
    bool setFolder() override;
    std::vector<ContentFileInfo> gather() override;
    CPath pathOf(const QString& name) const override;
    QString currentItem() const override { return nameOf(m_lastUsed.qstring()); }
    void setCurrentItem(const QString& name) override;

    // The file to edit for a name or a path: a path as it is; for a name the engine's file, or the name in
    // the user's folder when the engine's is no file. Empty for a name that the engine doesn't know.
    CPath editPathOf(const QString& nameOrPath) const;
    // True for a file in the folder that came with the application, which is never written.
    bool isShipped(const CPath& file) const;
    // True for a file in the user's folder.
    bool isCustom(const CPath& file) const;

    virtual CBasePtr<Quillmark::IFilterService> service() const = 0;

protected:
    EngineContentFiles(ContentKind kind, Common::CPrefString& lastUsed)
        : ContentFiles(kind), m_lastUsed(lastUsed)
    {
    }

private:
    Common::CPrefString& m_lastUsed;
};
