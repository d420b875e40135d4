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

protected:
    EngineContentFiles(ContentKind kind, Common::CPrefString& lastUsed)
        : ContentFiles(kind), m_lastUsed(lastUsed)
    {
    }

private:
    virtual CBasePtr<Quillmark::IFilterService> service() const = 0;

    Common::CPrefString& m_lastUsed;
};
