#pragma once

#include "desktop/content/files/EngineContentFiles.h"

// The connection files. The engine keeps their favourites, each of which is an online-search group.
class ConnectionDocumentFactory : public EngineContentFiles {
public:
    ConnectionDocumentFactory()
        : EngineContentFiles(ContentKind::Connection, Common::Preferences::strLastConnection)
    {
    }

private:
    CBasePtr<Quillmark::IFilterService> service() const override;
    QStringList loadFavorites() const override;
    void doSaveFavorites(const QStringList& fileNames) override;
};
