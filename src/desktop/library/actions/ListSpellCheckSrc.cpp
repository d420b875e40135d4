/*
 * Walks the spelling check through every record of a library, field by field. Starting the command
 * makes this object the checker's target; beginSpellCheck then loads the records, and
 * checkCurrentBlock searches until it finds a misspelt word, shows it in an editor and returns.
 * The place is kept in the record index, the field index and the characters left after the word,
 * so the next call resumes there. A non-null m_records marks a running check, and abandon is the
 * one way to end it.
 */
#include "desktop/library/actions/ListSpellCheckSrc.h"

#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/spelling/CheckableFields.h"
#include "desktop/shell/spelling/QMRefsSpellChecker.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "gateway/RecordExchange.h"
#include "platform/spelling/SpellChecker.h"
#include "services/IRecordParser.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/spelling/SpellingPanel.h"

ListSpellCheckSrc::ListSpellCheckSrc(ILibraryWindow& library) : QObject(&library), m_library(library)
{
    // Any earlier check is ended first, as abandon also resigns this object as target; done later,
    // it would undo the new registration.
    const auto start = [this] {
        abandon();
        QMRefsSpellChecker& checker = QMRefsSpellChecker::getInstance();
        checker.makeSpellTarget(*this);
        checker.lockSpellTarget();
        checker.checkReference(*this);
    };
    // Editors are required because each misspelt word is shown in one.
    CommandTarget::of(&library).handle(kSpellCheck, start,
                                       [this] { return editors() && !m_library.IsTableViewReadOnly(); });
}

IReferenceEditors* ListSpellCheckSrc::editors() const
{
    return m_library.providers().find<IReferenceEditors>();
}

void ListSpellCheckSrc::beginSpellCheck()
{
    // Every reference of the library, in the order it keeps them in, whatever is shown or selected.
    m_records = {};
    FailOnError(m_library.getUserDatabase()->GetAllRecords(m_records));
    m_fields.clear();
    // The fields of the generic type are used for every record, whatever its own type.
    for (const Quillmark::FieldLabel& generic : GetFieldList("Generic")) {
        if (IsCheckableField(generic.field))
            m_fields.push_back(generic.field);
    }
    // The count is cleared before loadRecord, which may already raise it for the first record.
    m_recordIndex = m_unreadableCount = 0;
    loadRecord();
    // The connection survives the end of a check, so it must be unique or each further check would
    // add another.
    connect(&SpellingPanel::shared(), &QDialog::finished, this, &ListSpellCheckSrc::abandon,
            Qt::UniqueConnection);
}

// Resets the place within the record as well, so a new record starts at its first field. An
// unreadable one stays empty and is counted for the closing message.
void ListSpellCheckSrc::loadRecord()
{
    m_record = {};
    m_fieldIndex = 0;
    m_charactersLeft = -1;
    if (m_recordIndex >= m_records->GetCount())
        return;
    if (CBasePtr<Quillmark::IParsedRecord> stored;
        GetRecordParser()->GetRecord(currentId(), stored) == Status::Ok)
        LoadParsedRecord(*stored, m_record);
    else
        ++m_unreadableCount;
}

// With the corrections made so far.
QString ListSpellCheckSrc::fieldText() const
{
    const IReferenceEditor* editor = editors()->getOpenRefWinCon(currentId());
    return ToQString(editor ? editor->record().GetField(m_fields[m_fieldIndex]).text()
                            : m_record.GetField(m_fields[m_fieldIndex]).text());
}

// Expects a running check. Returns true with a word on display, and false once the records are
// used up or the check has been abandoned.
bool ListSpellCheckSrc::checkCurrentBlock()
{
    auto progress = Quillmark::CreateProgressCallback();
    const auto beginProgress = [&] {
        progress->BeginProgress(m_recordIndex, m_records->GetCount(),
                                Common::LocalString("Checking spelling..."));
    };
    beginProgress();
    while (m_records && m_recordIndex < m_records->GetCount()) {
        // Moving to another field resets the characters left to -1, which means a search from its
        // beginning. Returning from inside the loop skips that step and so keeps the place.
        for (; m_fieldIndex < m_fields.size(); ++m_fieldIndex, m_charactersLeft = -1) {
            const QString text = fieldText();
            const int length = static_cast<int>(text.size());
            // The start is counted from the end of the text. In "teh cat", 7 characters long, the
            // word ends at 3 and leaves 4; corrected to "then", the text has 8 and the search
            // resumes at 4, right after the correction. The lower bound of 0 covers a text that
            // has become shorter than what was left.
            const auto word = Platform::SpellChecker::shared().findMisspelling(
                text, m_charactersLeft < 0 ? 0 : std::max(length - m_charactersLeft, 0));
            if (!word)
                continue;
            m_wordStart = word->start;
            m_wordLength = word->length;
            m_charactersLeft = length - word->end();
            // The progress ends before the panel appears, so that the user can work with the
            // editor.
            progress->EndProgress();
            displaySpellPanel();
            return true;
        }
        const bool hasWindow = editors()->getOpenRefWinCon(currentId());
        if (hasWindow)
            progress->EndProgress(); // No window closes during a long operation.
        // With a window the progress has just been ended, so it is not asked whether to go on.
        // Abandoning clears m_records, which stops the loop.
        if (!recordFinishedSpellCheck() || !(hasWindow || progress->UpdateProgress(m_recordIndex)))
            abandon();
        if (hasWindow && m_records)
            beginProgress();
    }
    return false;
}

bool ListSpellCheckSrc::checkNextBlock()
{
    if (!m_records)
        return false;
    // Nothing left means that the search starts at the end of the current text, finds no word
    // there and moves on to the next field.
    m_charactersLeft = 0;
    return checkCurrentBlock();
}

void ListSpellCheckSrc::displaySpellPanel()
{
    if (!m_records || m_recordIndex >= m_records->GetCount() || m_fieldIndex >= m_fields.size())
        return;
    editors()->editReferences(*m_records->CopyRange(m_recordIndex, 1));
    if (IReferenceEditor* editor = editors()->getOpenRefWinCon(currentId()))
        editor->displaySpellPanelForRange(m_fields[m_fieldIndex], m_wordStart, m_wordLength);
}

// False when the corrections could not be saved, which the user has been told.
bool ListSpellCheckSrc::recordFinishedSpellCheck()
{
    // Copied beforehand, because saving or closing the window may end the check and leave no list
    // to read the id from; hence also the test of m_records below.
    const RecordId id = currentId();
    if (IReferenceEditor* editor = editors()->getOpenRefWinCon(id);
        editor && !(editor->saveIfChanged(SavePrompt::None) && editors()->closeRefWindow(id)))
        return false;
    if (m_records) {
        ++m_recordIndex;
        loadRecord();
    }
    return true;
}

void ListSpellCheckSrc::endSpellCheck()
{
    // Abandoning leaves m_unreadableCount alone, so it can still be reported here.
    abandon();
    std::wstring text = wLocalString("The spell check is complete.");
    if (m_unreadableCount > 0)
        text += L"\n\n" + wLocalString("IDS_SPELL_CHECK_SKIPPED", countText(m_unreadableCount));
    PresentAlert({.kind = Alert::Kind::Information, .text = std::move(text), .parent = m_library.window()});
}

void ListSpellCheckSrc::abandon()
{
    // The list is cleared before anything else: closing the panel emits its finished signal, which
    // calls this method again, and that second call must find nothing to do.
    if (!std::exchange(m_records, nullptr))
        return;
    QMRefsSpellChecker::getInstance().resignSpellTarget(*this);
    Platform::SpellChecker::shared().forgetIgnoredWords();
    SpellingPanel::shared().close();
}
