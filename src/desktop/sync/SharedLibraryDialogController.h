#pragma once

#include "web/sync/SharedItems.h"

#include <QDialog>

#include <optional>
#include <vector>

class QPushButton;
class QTreeWidget;

// A dialog that lists the libraries that others share with the account, each by its owner's address, for the
// user to choose the one to open; a click on the column's title sorts them.
class SharedLibraryDialogController : public QDialog {
    Q_OBJECT

public:
    SharedLibraryDialogController(std::vector<QMWebSync::SharedItem> libraries, QWidget* parent = nullptr);

    // The chosen library; none when the user cancelled or chose none.
    std::optional<QMWebSync::SharedItem> showDialog();

private:
    void fill();

    std::vector<QMWebSync::SharedItem> m_libraryList;
    QTreeWidget* m_table;
    QPushButton* m_ok;
};
