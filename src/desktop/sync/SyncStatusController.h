#pragma once

#include "desktop/sync/SyncStatusPage.h"

#include <QDialog>

#include <vector>

class CSyncController;
class QLabel;

// A dialog, the sync status sheet: the last sync, the library here, the library online and the account's
// limits, with a button that copies them as text.
class SyncStatusController : public QDialog {
public:
    SyncStatusController(const SyncStatusInfo& info, QWidget* parent);

    // Fills the page from the library and the service, then shows it on the library's window.
    static void Show(CSyncController& controller);

    // Section by section, as the rows show.
    QString text() const;

private:
    struct Row {
        QLabel* label;
        QLabel* value;
    };
    struct Section {
        QString title;
        std::vector<Row> rows;
    };

    std::vector<Section> m_sections;
};
