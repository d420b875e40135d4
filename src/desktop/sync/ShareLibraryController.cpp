/*
 * Shows who shares a library or a group and lets the user change it. A request over the message
 * bus fills the full list of people, the search copies the matches to a second list in the
 * service's order, a click on a column sorts that second list, and the table is built from it. A
 * row's number is its index in the second list, so a change to that list must be followed by
 * loadTable() before a row's menu is used. Invitations and row commands go out as messages too.
 */
#include "desktop/sync/ShareLibraryController.h"

#include "desktop/sync/SharingMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/Icons.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

using QMWebSync::SharedLibraryUser;

namespace {

// At least as wide as that many of the font's characters and as tall as that many of its lines, where the
// screen has room: the list of people then shows some ten of them.
constexpr QSize kSizeInCharactersAndLines(88, 33);
constexpr int kMessageLines = 4;

// Without case, accents or the width of East Asian forms.
QString Folded(const std::wstring& text)
{
    // The KD form splits a letter from its accent and makes full-width letters plain. "MÜLLER"
    // thus holds a U and a combining mark, which the loop drops, and folding gives "muller". The
    // loop sees UTF-16 units, so marks stored as surrogate pairs stay.
    const QString decomposed = QString::fromStdWString(text).normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar each : decomposed)
        if (each.category() != QChar::Mark_NonSpacing)
            folded += each;
    return folded.toCaseFolded();
}

// As a button or a menu item shows it, where "&" would mark the access key.
QString Literally(const QString& text)
{
    // "R&D" becomes "R&&D", which a button draws as "R&D".
    return QString(text).replace('&', "&&");
}

QString PermissionText(const SharedLibraryUser& person)
{
    return qLocalString(person.readOnly ? "IDS_READ" : "IDS_READWRITE");
}

QString StatusOf(const SharedLibraryUser& person)
{
    return qLocalString(person.member ? "Member" : "Pending");
}

} // namespace

// The widgets start without a parent; the layouts and the button box hand them to the dialog,
// which then deletes them. No people are asked for here, so the table stays empty until they are
// loaded.
ShareLibraryController::ShareLibraryController(Controller::MessageBus& messages, std::string groupId,
                                               std::wstring groupName, QWidget* parent)
    : QDialog(parent),
      m_messages(messages),
      m_groupId(std::move(groupId)),
      m_groupName(std::move(groupName)),
      m_maxSeats(GetSharingDetails::kDefaultSeats),
      m_status(new QLabel),
      m_search(new QLineEdit),
      m_table(new QTableWidget(0, 3)),
      m_addresses(new QLineEdit),
      m_message(new QPlainTextEdit),
      m_permission(new QComboBox),
      m_invite(new QPushButton(qLocalString("&Invite"))),
      m_close(new QPushButton(qLocalString("Close")))
{
    setObjectName("shareLibrary");
    QMHelpContext::setSecretIdentity(this, "Share Library");
    setWindowTitle(isSharedGroup() ? qLocalString("Sharing Group %1", m_groupName)
                                   : qLocalString("IDS_SHARE_LIBRARY_TITLE"));
    m_status->setObjectName("status");
    m_status->setWordWrap(true);
    setUpSearch();
    setUpTable();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_search);
    layout->addWidget(m_table, 1);
    layout->addWidget(inviteBox());
    layout->addWidget(buttonRow());
    ResizeWithinScreen(
        *this, sizeHint().expandedTo({fontMetrics().averageCharWidth() * kSizeInCharactersAndLines.width(),
                                      fontMetrics().lineSpacing() * kSizeInCharactersAndLines.height()}));
}

void ShareLibraryController::setUpSearch()
{
    m_search->setObjectName("search");
    m_search->setPlaceholderText(qLocalString("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(LoadIcon("edit-find"), QLineEdit::LeadingPosition);
    // Searches the people already loaded, without asking the service again. A sort by column is
    // lost, as the filtered list is built anew.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter = text.toStdWString();
        filterUserList();
        loadTable();
    });
}

void ShareLibraryController::setUpTable()
{
    m_table->setHorizontalHeaderLabels(
        {qLocalString("Person"), qLocalString("Status"), qLocalString("Permission")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // Each row as tall as its permission's pop-up, at any font.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Hidden rather than left out, so that the Column numbers hold for groups too.
    m_table->setColumnHidden(kStatus, isSharedGroup());
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(kPerson, QHeaderView::Stretch);
    header->setSectionResizeMode(kStatus, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kPermission, QHeaderView::ResizeToContents);
    header->setSectionsClickable(true);
    showServiceOrder();
    connect(header, &QHeaderView::sortIndicatorChanged, this, &ShareLibraryController::sortBy);
}

QGroupBox* ShareLibraryController::inviteBox()
{
    m_addresses->setObjectName("addresses");
    m_addresses->setPlaceholderText(qLocalString("IDS_SHARE_ADDRESSES_PLACEHOLDER"));
    m_message->setTabChangesFocus(true);
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * kMessageLines +
                              2 * m_message->frameWidth() + 8);
    // onInvite() reads these numbers, not the translated text: 0 is read only. The first item
    // added becomes the current one, so invitations are read only unless the user picks otherwise.
    m_permission->addItem(qLocalString("IDS_READ"), 0);
    m_permission->addItem(qLocalString("IDS_READWRITE"), 1);
    connect(m_addresses, &QLineEdit::textChanged, this, &ShareLibraryController::onAddressesEdited);

    auto* invite = new QGroupBox(qLocalString("IDS_SHARE_INVITE_HEADING"));
    auto* form = new QFormLayout(invite);
    form->addRow(qLocalString("&E-mail addresses:"), m_addresses);
    form->addRow(qLocalString("&Message:"), m_message);
    form->addRow(qLocalString("Pe&rmission:"), m_permission);
    return invite;
}

QDialogButtonBox* ShareLibraryController::buttonRow()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Help);
    // Both are added before the loop below, so that it reaches them: push buttons in a dialog are
    // auto-default and would take Return when focused. Invite has the action role because the
    // dialog stays open after it.
    buttons->addButton(m_invite, QDialogButtonBox::ActionRole);
    buttons->addButton(m_close, QDialogButtonBox::RejectRole);
    m_invite->setEnabled(false);
    // Return closes, until there are addresses to invite.
    for (QAbstractButton* button : buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    MakeDefaultButton(*m_close);
    connect(m_invite, &QPushButton::clicked, this, &ShareLibraryController::onInvite);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, [] { QMHelpContext::shared().onHelpbutton(); });
    return buttons;
}

void ShareLibraryController::doModal()
{
    if (!retrieveUserList())
        return;
    loadTable();
    exec();
}

// The answer is in the request itself once Send() returns, and 0 means failure. The lists are then
// left alone, so they still match the rows on screen. On success the current search is applied
// again and any sort is lost. Filling the table is left to the caller.
bool ShareLibraryController::retrieveUserList()
{
    GetSharingDetails details{.groupId = m_groupId};
    if (m_messages.Send(details) == 0)
        return false;
    m_userList = std::move(details.people);
    m_maxSeats = details.seats;
    filterUserList();
    m_status->setText(statusText());
    m_status->setVisible(!isSharedGroup());
    return true;
}

void ShareLibraryController::updateUserList()
{
    if (retrieveUserList())
        loadTable();
}

QString ShareLibraryController::statusText() const
{
    // Counts the full list, open invitations included, so a search doesn't change it: with 5
    // people and one match, it still counts 5.
    return isSharedGroup()
               ? QString()
               : qLocalString("IDS_SHARE_STATUS_LINE",
                              countText(static_cast<std::int64_t>(m_userList.size())), countText(m_maxSeats));
}

bool ShareLibraryController::Matches(const std::wstring& text, const std::wstring& filter)
{
    // The filter isn't trimmed, so a space is searched for as well. One that folds to nothing,
    // such as a lone combining accent, matches everyone.
    return filter.empty() || Folded(text).contains(Folded(filter));
}

// The people come as the service lists them until a column is clicked, and the header shows no order
// meanwhile: one that a click left would claim a sort that a reload or a search has undone.
void ShareLibraryController::showServiceOrder()
{
    QHeaderView* header = m_table->horizontalHeader();
    // Keeps the reset from reaching sortBy() through sortIndicatorChanged, as if the user had
    // clicked.
    const QSignalBlocker quiet(header);
    header->setSortIndicatorShown(false);
    // No column, so that the first click on any one sorts it ascending.
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

void ShareLibraryController::filterUserList()
{
    showServiceOrder();
    m_filteredUserList.clear();
    for (const SharedLibraryUser& person : m_userList)
        if (Matches(person.user, m_filter))
            m_filteredUserList.push_back(person);
}

void ShareLibraryController::sortBy(int column, Qt::SortOrder order)
{
    if (column < 0)
        return;
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    // Flags become "0" or "1", so that one string comparison serves the three columns: readOnly
    // false gives "0" and comes first when ascending. Names compare by UTF-16 units, "Zeta" before
    // "alpha".
    const auto key = [column](const SharedLibraryUser& person) {
        // Open invitations before members, read and write before read only.
        return column == kStatus       ? QString::number(person.member)
               : column == kPermission ? QString::number(person.readOnly)
                                       : QString::fromStdWString(person.user);
    };
    std::ranges::sort(m_filteredUserList, [&](const SharedLibraryUser& one, const SharedLibraryUser& other) {
        // Descending swaps the operands; negating the result would put equal people before each
        // other, which the sort doesn't allow. Equal keys come in no particular order.
        return order == Qt::AscendingOrder ? key(one) < key(other) : key(other) < key(one);
    });
    loadTable();
}

void ShareLibraryController::loadTable()
{
    m_table->setRowCount(static_cast<int>(m_filteredUserList.size()));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const SharedLibraryUser& person = m_filteredUserList[row];
        m_table->setItem(row, kPerson, new QTableWidgetItem(QString::fromStdWString(person.user)));
        m_table->setItem(row, kStatus, new QTableWidgetItem(StatusOf(person)));
        // A pop-up of the row's commands, titled by its permission, its arrow beside the text.
        auto* button = new QPushButton(Literally(PermissionText(person)));
        button->setObjectName("permission");
        button->setToolTip(PermissionText(person));
        button->setFlat(true);
        button->setAutoDefault(false);
        auto* menu = new QMenu(button);
        const auto add = [&](const char* text, RowItem item) {
            QAction* action = menu->addAction(Literally(qLocalString(text)));
            action->setData(item);
            // Captures by value, as the click comes after this loop has ended. The row is an
            // index, good until the list changes. A successful change may reload the table and
            // replace this menu, so the action is touched only after a failure, when no reload has
            // happened.
            connect(action, &QAction::triggered, this, [this, row, item, action] {
                // Choosing the other permission marked it; the row keeps its mark when the change failed.
                if (!onRowItem(row, item) && action->isCheckable())
                    action->setChecked(false);
            });
            return action;
        };
        add("IDS_SHARE_REVOKE", kRevoke);
        // Someone who has joined needs no invitation; a group is shared again with its people.
        add("IDS_SHARE_INVITE_AGAIN", kInviteAgain)->setEnabled(!person.member);
        menu->addSeparator();
        // The permission in force is ticked and disabled, and the other can be chosen: with
        // readOnly true, "IDS_READ" is ticked and "IDS_READWRITE" is open. onRowItem() relies on
        // this, as it asks for a switch.
        for (auto [text, item, readOnly] :
             {std::tuple{"IDS_READWRITE", kReadWrite, false}, std::tuple{"IDS_READ", kReadOnly, true}}) {
            QAction* action = add(text, item);
            action->setCheckable(true);
            action->setChecked(person.readOnly == readOnly);
            action->setEnabled(person.readOnly != readOnly);
        }
        button->setMenu(menu);
        // Room for the longer of the two permissions, and for the menu's arrow.
        button->setMinimumWidth(
            button->fontMetrics().horizontalAdvance(qLocalString("IDS_READWRITE")) +
            2 * button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button));
        m_table->setCellWidget(row, kPermission, button);
    }
}

QMenu* ShareLibraryController::rowMenu(int row) const
{
    auto* button = qobject_cast<QPushButton*>(m_table->cellWidget(row, kPermission));
    return button ? button->menu() : nullptr;
}

bool ShareLibraryController::onRowItem(int row, RowItem item)
{
    if (row < 0 || row >= static_cast<int>(m_filteredUserList.size()))
        return false;
    const SharedLibraryUser person = m_filteredUserList[row];
    bool done = false;
    switch (item) {
    case kRevoke: done = m_messages.Send(RevokeMember{.groupId = m_groupId, .person = person}) != 0; break;
    // Returns before the reload, so the rows and the user's sort stay as they are.
    case kInviteAgain: return m_messages.Send(ReinviteMember{.groupId = m_groupId, .person = person}) != 0;
    case kReadWrite:
    case kReadOnly:
        // One request serves both items: it carries the person with the permission held now, and
        // the handler in SharingController asks the service for the opposite one.
        done = m_messages.Send(SwitchPermission{.groupId = m_groupId, .person = person}) != 0;
        break;
    }
    if (done)
        updateUserList();
    return done;
}

void ShareLibraryController::onAddressesEdited()
{
    // Blanks count as nothing typed. A lone ";" does enable Invite, and onInvite() answers it with
    // an alert.
    const bool typed = !m_addresses->text().trimmed().isEmpty();
    m_invite->setEnabled(typed);
    // Return invites while there are addresses to invite, and closes otherwise.
    m_invite->setDefault(typed);
    m_close->setDefault(!typed);
}

void ShareLibraryController::onInvite()
{
    std::vector<std::wstring> addresses;
    // Runs of separators count as one, and those at the ends are dropped: "ann; bob," gives "ann"
    // and "bob".
    static const QRegularExpression kSeparators(QStringLiteral("[,;\\s]+"));
    for (const QString& address : m_addresses->text().split(kSeparators, Qt::SkipEmptyParts))
        addresses.push_back(address.toStdWString());
    if (addresses.empty()) {
        PresentAlert({.kind = Alert::Kind::Critical,
                      .text = wLocalString("IDS_SHARE_LIBRARY_INVITE_ERROR_MSG") + L"\n\n" +
                              wLocalString("IDS_SHARE_LIBRARY_INVITE_ERROR_INFO"),
                      .buttons = {wLocalString("OK")},
                      .parent = this});
        return;
    }
    InviteMembers invite{.groupId = m_groupId,
                         .addresses = std::move(addresses),
                         .text = m_message->toPlainText().toStdWString(),
                         .readOnly = m_permission->currentData().toInt() == 0};
    // After a failure the addresses and the message stay in their fields for another try.
    if (!m_messages.Send(invite))
        return;
    updateUserList();
    // This runs onAddressesEdited(), which disables Invite and makes Close the default again. The
    // chosen permission is kept for the next invitation.
    m_addresses->clear();
    m_message->clear();
}
