/*
 * Lays out the sync status as titled rows of labels and copies the same rows as text. Show has
 * PopulateStatusSettings fill a map of texts by item, and the constructor walks a fixed table of
 * sections, looking each row's item up in that map. The table, not the map, decides which rows
 * appear and in what order. The labels made are kept in m_sections, and text() reads them back, so
 * a copy holds the placeholders too.
 */
#include "desktop/sync/SyncStatusController.h"

#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/sync/AccountDialog.h"
#include "desktop/sync/CSyncController.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

using Item = SyncStatusItem;

// The label is kept untranslated and goes through qLocalString when the dialog is built.
struct RowText {
    Item item;
    const char* label;
};

struct SectionText {
    const char* title;
    std::vector<RowText> rows;
};

// clang-format off
const SectionText kSections[] = {
    {"Sync Details", {{Item::LastSync, "Last Sync:"}, {Item::Status, "Status:"}, {Item::ErrorCode, "Last Error:"},
                      {Item::ErrorMessage, "Error Message:"}}},
    {"Local Sync Library", {{Item::LibraryName, "Library:"}, {Item::LocalReferences, "References:"},
                            {Item::LocalGroups, "Groups:"}, {Item::LocalGroupSets, "Group Sets:"},
                            {Item::LocalFiles, "Attached Files:"}, {Item::Account, "Account:"}}},
    {"Online Sync Library", {{Item::ServerReferences, "References:"}, {Item::ServerGroups, "Groups:"},
                             {Item::ServerGroupSets, "Group Sets:"}, {Item::ServerFiles, "Attached Files:"}}},
    {"Sync Limits", {{Item::ReferenceLimit, "References:"}, {Item::GroupLimit, "Groups:"},
                     {Item::GroupSetLimit, "Group Sets:"}, {Item::StorageLimit, "File Storage:"},
                     {Item::Permission, "Permission:"}}},
};
// clang-format on

// The values' column holds a long date or count on one line, at any font: an error's message wraps.
constexpr int kValueCharacters = 45;

// A QLabel guesses by default whether its text is markup. Plain format shows a library's name or a
// service's message character for character, even if it holds something like "<b>".
QLabel* PlainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

SyncStatusController::SyncStatusController(const SyncStatusInfo& info, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(qLocalString("Sync Status"));
    setObjectName("syncStatus");
    // Blocks the parent window while the sheet is open, not the application's other windows.
    setWindowModality(Qt::WindowModal);
    QMHelpContext::setSecretIdentity(this, "Sync Status");

    auto* grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(1, fontMetrics().averageCharWidth() * kValueCharacters);
    grid->setColumnStretch(1, 1);
    // The next free grid row, which counts titles, rows and gaps alike. The first section takes
    // row 0 for its title and 1 to 4 for its items, then row 5 is the gap and row 6 the second
    // title.
    int line = 0;
    for (const SectionText& section : kSections) {
        // This reference points into m_sections and holds for the whole pass, as the vector grows
        // only at the start of the next one.
        Section& shown = m_sections.emplace_back(Section{qLocalString(section.title), {}});
        QLabel* title = PlainLabel(shown.title);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        if (line > 0)
            grid->setRowMinimumHeight(line++, title->sizeHint().height() / 2);
        grid->addWidget(title, line++, 0, 1, 2);
        for (const RowText& row : section.rows) {
            const auto text = info.find(row.item);
            QLabel* label = PlainLabel(qLocalString(row.label));
            // Without an error, its rows have nothing to tell.
            const bool isError = row.item == Item::ErrorCode || row.item == Item::ErrorMessage;
            // A missing item and an empty one get the same placeholder here.
            QLabel* value = PlainLabel(
                text == info.end() || text->second.empty()
                    ? qLocalString(isError ? "IDS_SYNC_STATUS_NO_ERROR" : "IDS_SYNC_STATUS_UNKNOWN")
                    : QString::fromStdWString(text->second));
            // An empty permission is that of a library of one's own: the row stays blank.
            if (row.item == Item::Permission && text != info.end() && text->second.empty()) {
                // Only an entry that is present and empty blanks the row. A permission missing
                // from the map keeps its label and shows as unknown.
                label->setText(" ");
                value->setText(" ");
            }
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The name comes from the enum's number, so LastSync is "item0" and Permission
            // "item20"; renumbering the enum renames the widgets.
            value->setObjectName(QStringLiteral("item%1").arg(static_cast<int>(row.item)));
            grid->addWidget(label, line, 0, Qt::AlignRight | Qt::AlignTop);
            grid->addWidget(value, line++, 1, Qt::AlignTop);
            // The pointers kept here own nothing: the grid has made both labels children of the
            // dialog.
            shown.rows.push_back({label, value});
        }
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help);
    QPushButton* copy = buttons->addButton(qLocalString("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName("copy");
    // The text is put together at the click, and the action role leaves the sheet open.
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    // The increment comes first, so one row number is skipped: the last item is in row 25 and the
    // buttons are in row 27.
    grid->addWidget(buttons, ++line, 0, 1, 2);
    // The values take no focus, so Help would have it first and Return would open the help.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    AccountDialog::Fit(*this);
}

// A blank line parts the sections, and each row is its label, a space and its value, as in
// "References: 12". A blanked permission row comes out as three spaces.
QString SyncStatusController::text() const
{
    QString text;
    for (const Section& section : m_sections) {
        if (!text.isEmpty())
            text += '\n';
        text += section.title + '\n';
        for (const Row& row : section.rows)
            text += row.label->text() + ' ' + row.value->text() + '\n';
    }
    return text;
}

void SyncStatusController::Show(CSyncController& controller)
{
    // A close that comes meanwhile declines the sheet, or the sign-in's progress, and waits for it.
    const CSyncController::Question question(controller);
    SyncStatusInfo info;
    // The closing state is asked after the filling, since a close may have begun while the service
    // was being waited for; no sheet opens then.
    if (!PopulateStatusSettings(controller, info) || controller.isClosing())
        return;
    SyncStatusController(info, controller.library().window()).exec();
}
