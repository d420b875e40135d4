#pragma once

#include "desktop/content/files/EngineContentFiles.h"

// The import filters. One that is chosen becomes a favourite.
class FilterDocumentFactory : public EngineContentFiles {
public:
    FilterDocumentFactory() : EngineContentFiles(ContentKind::Filter, Common::Preferences::strLastFilter) {}

    void didChoose(const QString& name) override { addToFavorites(name); }

private:
    CBasePtr<Quillmark::IFilterService> service() const override;
    QStringList loadFavorites() const override;
    void doSaveFavorites(const QStringList& fileNames) override;
};
