/*
 * Lets the user settle sync conflicts one at a time, in a dialog with the library's version of a
 * reference on the left and the server's on the right. ResolveSyncConflicts fetches the conflicts,
 * shows a new dialog for each and passes the answer to the sync service through Keep. The dialog
 * itself settles nothing: its buttons record a choice and close it, and the loop acts on that
 * choice. Once the loop ends, the conflicts group is rebuilt, and a sync is requested if at least
 * one conflict was settled, unless the library is closing.
 */
#include "desktop/sync/ResolveSyncConflictsDlg.h"

#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/sync/CSyncController.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/failure/Alert.h"
#include "foundation/record/RecordXml.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/progress/ProgressCallback.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

using Choice = ResolveSyncConflictsDlg::Choice;

QLabel* Label(const QString& text, const QString& name, bool bold = false)
{
    // Made without a parent: the layout it is added to gives it one, and with it an owner.
    auto* label = new QLabel(text);
    label->setObjectName(name);
    // Plain text, so that a heading or type name holding something like "<i>" appears as typed;
    // QLabel would otherwise detect markup by itself.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The server's version over the library's, as the right side shows it before any edit; it answers that
// version.
QMRecord ShowServerVersion(EditedRecord& shown, const std::string& serverVersion)
{
    QMRecord server;
    // When the XML can't be read, `shown` is left as it was and the record returned is whatever
    // the load left.
    if (!LoadXML(serverVersion, server))
        return server;
    shown.setType(server.GetReferenceType());
    // Fields that the server's version lacks are blanked, or the library's text would pass for the
    // server's. With library fields A and B and server fields A and C, B is emptied here, then A
    // and C are set below.
    for (const auto& [field, text] : shown.record().fields())
        if (!server.fields().contains(field))
            shown.setField(field, {});
    for (const auto& [field, text] : server.fields())
        shown.setField(field, text);
    return server;
}

} // namespace

// Both sides open on the same reference, hence `id` twice; the right one is then overwritten with
// the server's version. `number` counts from 1 up to `count`.
ResolveSyncConflictsDlg::ResolveSyncConflictsDlg(const RecordId& id, const Quillmark::SyncConflict& conflict,
                                                 int number, int count,
                                                 CBasePtr<OVServices::IDatabase> library, QWidget* parent)
    : DualRefItemViewsDialogBase(id, id, conflict.differing, parent)
{
    setWindowTitle(qLocalString("IDS_SYNC_CONFLICT_TITLE", number, count));
    setObjectName("resolveSyncConflicts");
    QMHelpContext::setSecretIdentity(this, "Resolve Sync Conflicts");
    // What is in the Trash can't be edited there: the server's version is shown as a reference of the library
    // that nothing stores.
    const bool inTrash = record(Right).isInTrash();
    // Has to come before ShowServerVersion, which writes into the record set up here. `library` is
    // moved from, so it can't be used further down.
    if (inTrash)
        record(Right).loadNew(std::move(library));
    const QMRecord server = ShowServerVersion(record(Right), conflict.serverVersion);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label(qLocalString("IDS_SYNC_CONFLICT_EXPLAINED"), "explained"));
    layout->addLayout(&tablesLayout(), 1);
    auto* keepButtons = new QHBoxLayout;
    for (const Side side : {Left, Right}) {
        const QMRecord& shown = record(side).record();
        const QString name = side == Left ? "desktop" : "web";
        const QString heading = side == Right ? qLocalString("IDS_SYNC_CONFLICT_WEB")
                                              : qLocalString(inTrash ? "IDS_SYNC_CONFLICT_DESKTOP_TRASH"
                                                                     : "IDS_SYNC_CONFLICT_DESKTOP",
                                                             conflict.record);
        header(side).addWidget(Label(heading, name + "Label", true));
        header(side).addWidget(
            Label(qLocalString("Reference Type: %1", referenceTypeName(shown)), name + "Type"));
        // ShowServerVersion copies the type and the fields, not the timestamps. For a reference in
        // the Trash the right side is a new record, so the times are taken from the server's
        // parsed record.
        header(side).addWidget(
            Label(timestamps(side == Right && inTrash ? server : shown), name + "Timestamps"));
        auto* keep =
            new QPushButton(qLocalString(side == Left ? "Keep &Desktop Version" : "Keep &Web Version"));
        keep->setObjectName(side == Left ? "keepDesktop" : "keepWeb");
        // `side` is captured by value, since the loop variable is gone by the time the button is
        // clicked.
        connect(keep, &QPushButton::clicked, this,
                [this, side] { choose(side == Left ? Choice::KeepDesktop : Choice::KeepWeb); });
        keepButtons->addWidget(keep, 1, side == Left ? Qt::AlignLeft : Qt::AlignRight);
    }
    layout->addLayout(keepButtons);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    QPushButton* keepAll = buttons->addButton(qLocalString("Keep &All"), QDialogButtonBox::ActionRole);
    keepAll->setObjectName("keepAll");
    // Needs a conflict after this one: at 2 of 3 the difference is 1 and the button is enabled, at
    // 3 of 3 it is 0 and disabled.
    keepAll->setEnabled(count - number > 0);
    auto* menu = new QMenu(keepAll);
    menu->addAction(qLocalString("All Desktop Versions"), this, [this] { choose(Choice::KeepAllDesktop); })
        ->setObjectName("keepAllDesktop");
    menu->addAction(qLocalString("All Web Versions"), this, [this] { choose(Choice::KeepAllWeb); })
        ->setObjectName("keepAllWeb");
    keepAll->setMenu(menu);
    QPushButton* skip = buttons->addButton(qLocalString("&Skip"), QDialogButtonBox::ActionRole);
    skip->setObjectName("skip");
    connect(skip, &QPushButton::clicked, this, [this] { choose(Choice::Skip); });
    // Return where a field doesn't take it, as on the figure, settles nothing: the first Keep button, which
    // Qt presses where no button is the default, keeps one side and drops the other.
    MakeDefaultButton(*skip);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    layout->addWidget(buttons);
    markDifferences();
}

void ResolveSyncConflictsDlg::choose(Choice choice)
{
    // Stored before accept() ends exec(), as the caller reads it right after. The Cancel button
    // goes to reject() and doesn't pass through here.
    m_choice = choice;
    accept();
}

std::string ResolveSyncConflictsDlg::webVersion()
{
    // Built from the right side as it stands, so edits made there are part of what is kept.
    return RecordXmlDocument(record(Right).record());
}

namespace {

// False, having said why, when the engine refused it.
bool Keep(OVServices::IDatabase& database, const Quillmark::SyncConflict& conflict,
          const std::string* version, QWidget* parent)
{
    // A null `version` keeps the library's own; otherwise it points to the XML of the version to
    // keep.
    const Status status = GetSyncService()->KeepVersion(database, conflict.record, version);
    if (status == Status::Ok)
        return true;
    PresentError(wLocalString("IDS_SYNC_CONFLICT_NOT_KEPT", conflict.record), parent);
    return false;
}

} // namespace

// Works through the conflicts by index, and steps the index back to show one again. Cancel leaves
// the loop but keeps what was settled before it.
void ResolveSyncConflicts(CSyncController& controller)
{
    ILibraryWindow& library = controller.library();
    const auto database = library.getUserDatabase();
    // The list always has a row selected: the selection narrows the conflicts only where it holds one.
    const std::vector<int> selected = controller.conflictsAmong(*library.GetSelectedRecordList());
    std::vector<Quillmark::SyncConflict> conflicts;
    Quillmark::SyncOutcome outcome;
    const CBasePtr<OVServices::IProgress> progress = Quillmark::CreateUndoableProgress();
    if (GetSyncService()->GetConflicts(*database, Quillmark::SyncHelper::StoredAccount(), selected,
                                       progress.get(), conflicts, outcome) != Status::Ok) {
        // This status ends the command without a message; other failures show the engine's text.
        if (outcome.status != 18)
            PresentError(Common::UTF8ToWide(outcome.message), library.window());
        return;
    }
    // Lives until the function returns, so it covers the dialogs and also the alerts that Keep
    // raises.
    const CSyncController::Question question(controller);
    bool settled = false;
    const int count = static_cast<int>(conflicts.size());
    for (int index = 0; index < count && !controller.isClosing(); ++index) {
        const Quillmark::SyncConflict& conflict = conflicts[index];
        const std::optional<RecordId> id = controller.conflictRecord(conflict.record);
        // In neither the library nor its Trash: passed over, though it still counts in the "number
        // of count" of the title.
        if (!id)
            continue;
        ResolveSyncConflictsDlg dialog(*id, conflict, index + 1, count, database, library.window());
        dialog.exec();
        const Choice choice = dialog.choice();
        // Tested again after exec(), because a close may have arrived while the dialog was up;
        // whatever was chosen is then dropped.
        if (choice == Choice::Cancel || controller.isClosing())
            break;
        if (choice == Choice::Skip)
            continue;
        const bool desktop = choice == Choice::KeepDesktop || choice == Choice::KeepAllDesktop;
        // Read here, while the dialog that holds the edited right side still exists.
        const std::string web = desktop ? std::string() : dialog.webVersion();
        // A conflict that could not be settled is shown again, as it now stands.
        if ((desktop && dialog.desktopEdited() && !dialog.keepDesktopEdits()) ||
            !Keep(*database, conflict, desktop ? nullptr : &web, library.window())) {
            // Cancels out the loop's own increment: at index 0 it goes to -1 and back to 0. The
            // reference is looked up afresh, so one moved to the Trash meanwhile is shown as such.
            --index;
            continue;
        }
        settled = true;
        if (choice != Choice::KeepAllDesktop && choice != Choice::KeepAllWeb)
            continue;
        // The rest are settled without a dialog. For the web choice each takes the server's
        // version as fetched, since the user's edits belong to the conflict that was on screen.
        for (++index; index < count; ++index) {
            if (!Keep(*database, conflicts[index], desktop ? nullptr : &conflicts[index].serverVersion,
                      library.window()))
                break;
        }
        // Makes up for the outer increment. If Keep fails at index 4, the index goes to 3 and back
        // to 4, and that conflict is shown in a dialog; if all went through, it returns to `count`
        // and the loop ends.
        --index;
    }
    if (controller.isClosing())
        return;
    // Done after a Cancel or when all were skipped too; the sync below needs a settled conflict.
    controller.postConflictAutogroup();
    if (settled)
        controller.postSyncTask();
}
