#pragma once

#include "web/sync/SharedItems.h"

#include <QDialog>

namespace Controller {
class MessageBus;
}
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// A dialog, not a controller, of the people who share a library, or one of its groups, with their status and
// permission: the owner invites more by e-mail, revokes someone, sends an invitation again or switches
// someone between read only and read and write. Every change is asked of the library's sharing controller
// (SharingMessages.h), which tells the user what failed.
class ShareLibraryController : public QDialog {
    Q_OBJECT

public:
    // The menu of each row, by the numbers of its items.
    enum RowItem { kRevoke = 1, kInviteAgain = 2, kReadWrite = 3, kReadOnly = 4 };
    enum Column { kPerson, kStatus, kPermission };

    // An empty group id shares the whole library.
    ShareLibraryController(Controller::MessageBus& messages, std::string groupId, std::wstring groupName,
                           QWidget* parent);

    // Loads the people, then shows the dialog until it is closed. Nothing is shown when they can't be loaded.
    void doModal();
    // As the window shows it when it is first shown.
    bool retrieveUserList();

    bool isSharedGroup() const { return !m_groupId.empty(); }
    const QMWebSync::SharedUserList& shownPeople() const { return m_filteredUserList; }
    // Both case and accents aside: "mu" finds "MÜLLER".
    static bool Matches(const std::wstring& text, const std::wstring& filter);

    // The row's menu, with its items' numbers as their data.
    QMenu* rowMenu(int row) const;
    void onInvite();

private:
    // The parts of the dialog, from the top.
    void setUpSearch();
    void setUpTable();
    QGroupBox* inviteBox();
    QDialogButtonBox* buttonRow();

    void updateUserList();
    void showServiceOrder();
    void filterUserList();
    void loadTable();
    void sortBy(int column, Qt::SortOrder order);
    // Whether the online service did it.
    bool onRowItem(int row, RowItem item);
    void onAddressesEdited();
    QString statusText() const;

    Controller::MessageBus& m_messages;
    std::string m_groupId;
    std::wstring m_groupName;
    QMWebSync::SharedUserList m_userList;
    QMWebSync::SharedUserList m_filteredUserList;
    std::wstring m_filter;
    long m_maxSeats;

    QLabel* m_status;
    QLineEdit* m_search;
    QTableWidget* m_table;
    QLineEdit* m_addresses;
    QPlainTextEdit* m_message;
    QComboBox* m_permission;
    QPushButton* m_invite;
    QPushButton* m_close;
};
