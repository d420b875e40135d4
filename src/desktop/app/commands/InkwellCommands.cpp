#include "desktop/app/commands/InkwellCommands.h"

#include "citation/automation/Dispatch.h"
#include "citation/automation/WordProcessorWait.h"
#include "desktop/shell/addin/AddinEvents.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "foundation/failure/Alert.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventConnection.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/progress/ProgressCallback.h"
#include "wordapi/Keys.h"

#include <ranges>

using Quillmark::KeyboardBinding;

namespace {

constexpr int kMostInAGroup = 250;

struct AddinCommand {
    Command command;
    AddinEvent event;
};

constexpr AddinCommand kCommands[] = {
    {{"inkwell.returnToWord", "&Go to Word Processor", "Ctrl+1", "x-office-document"},
     AddinEvent::ActivateWord},
    {{"inkwell.insertSelected", "&Insert Selected Citations", "Ctrl+2", "format-text-blockquote"},
     AddinEvent::InsertCitations},
    {{"inkwell.format", "&Format Bibliography...", "Ctrl+3", "format-list-ordered"},
     AddinEvent::FormatBibliography},
    {{"inkwell.import", "I&mport the Document's References...", "Ctrl+8"}, AddinEvent::ImportEmbeddedLibrary},
    {{"inkwell.preferences", "Inkwell &Preferences...", "Ctrl+9"}, AddinEvent::ShowPreferences},
};

// As the word processor reads them, so that a command has the same keys in both programs.
QString shortcutOf(const KeyboardBinding& binding)
{
    const QKeyCombination keys = Word::KeyCombinationOf(Word::BuildKeyCode(binding.key, binding.modifiers));
    return keys.key() == Qt::Key_unknown ? QString() : QKeySequence(keys).toString();
}

bool isPossible(AddinEvent event)
{
    const ILibraryWindow* library = QMDocumentController::shared().frontDocument();
    if (library && library->displayMode() == DisplayMode::Online)
        return false;
    if (event == AddinEvent::InsertCitations && (!library || library->selectedCount() == 0))
        return false;
    return IsINKWRunning();
}

// The records that the command inserts are those selected now, one to a line, as the server reads them: the
// word processor may take the command only later, as one that has stopped, and the user may select others.
// One more than a group of citations holds tells the add-in that there were more: only it knows how many the
// citation at its caret has room for, and it asks the user, once, whether to take the first of them.
std::wstring chosenRecords()
{
    std::wstring chosen;
    if (const ILibraryWindow* library = QMDocumentController::shared().frontDocument()) {
        const ILibraryWindow::RecordList selected = library->GetSelectedRecordList();
        for (const RecordId& id : selected->GetRecordIDs() | std::views::take(kMostInAGroup + 1))
            chosen += Common::UTF8ToWide(RecordIdToText(id)) + L'\n';
    }
    return chosen;
}

// Waits until the word processor has taken the command, as the application waits for the add-in's answers:
// after a while in a progress window whose Cancel gives up waiting, and the command with it.
void insertSelected()
{
    const auto link = WordProcessorLink();
    if (!link)
        return;
    Automation::WordProcessorWait waiting(Quillmark::CreateUndoableProgress);
    const Platform::EventReply reply =
        link->call(Automation::MakeEvent(Platform::FourCC(AddinEvent::InsertCitations), chosenRecords()),
                   Platform::EventConnection::kDefaultTimeout, waiting.check());
    if (reply.error == Platform::EventError::Cancelled || reply.error == Platform::EventError::TimedOut)
        link->post({Platform::kAddinEventClass, Platform::FourCC(AddinEvent::WithdrawInsertCitations), {}});
    if (reply.error == Platform::EventError::TimedOut || reply.error == Platform::EventError::Disconnected)
        PresentAlert({.text = wLocalString("IDS_WORD_PROCESSOR_NOT_RESPONDING")});
}

} // namespace

void InkwellCommands::initialize()
{
    Providers::application().provide<InkwellCommands>(this);
    for (const AddinCommand& row : kCommands) {
        CommandTarget::of(qApp).handle(
            row.command,
            [&row] {
                if (row.event != AddinEvent::InsertCitations)
                    SendAE2Addin(row.event);
                else
                    insertSelected();
            },
            [this, &row](CommandState& state) {
                state.enabled = isPossible(row.event);
                if (const auto shortcut = m_shortcuts.find(row.command.id); shortcut != m_shortcuts.end())
                    state.shortcut = shortcut->second;
            });
    }
}

void InkwellCommands::setKeyboardBindings(std::span<const KeyboardBinding, 5> bindings)
{
    static_assert(std::size(kCommands) == decltype(bindings)::extent);
    for (std::size_t index = 0; index < bindings.size(); ++index)
        m_shortcuts[kCommands[index].command.id] = shortcutOf(bindings[index]);
    CommandRouter::shared().invalidate();
}
