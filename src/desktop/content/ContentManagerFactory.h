#pragma once

#include "desktop/content/files/ConnectionDocumentFactory.h"
#include "desktop/content/files/FilterDocumentFactory.h"
#include "desktop/content/files/StyleMgrFactory.h"
#include "desktop/shell/features/Feature.h"
#include "widgets/commands/Command.h"

class ContentManagerWindow;

// The way to the output styles, import filters and connection files: their favourites, the current ones,
// the managers and the pickers.
class ContentManagerFactory : public Feature {
public:
    // The running application's.
    static ContentManagerFactory& shared();

    ContentManagerFactory();
    ~ContentManagerFactory() override;

    ContentFiles& files(ContentKind kind);
    // Null when the kind's folder can't be used, which the user has been told.
    ContentManagerWindow* showManager(ContentKind kind);
    // The chosen file's name; empty when none was chosen. A chosen style becomes the current one. The prompt,
    // where there is one, says why the user is asked.
    QString showPicker(ContentKind kind, QWidget* parent, const QString& prompt = {});

    void initialize() override;
    void start() override;
    void willQuit() override;

private:
    bool checkFolder(ContentKind kind);
    std::vector<MenuEntry> menuEntries(ContentKind kind);

    StyleMgrFactory m_styles;
    FilterDocumentFactory m_filters;
    ConnectionDocumentFactory m_connections;
    std::map<ContentKind, std::unique_ptr<ContentManagerWindow>> m_managers;
};
