/*
 * Runs a change, move or copy of one field over the references in the window's current list. Both
 * operations take the same path: a question that counts the references, one call to the database
 * extension under a progress window without Cancel, a summary of how many changed, then the list
 * shown again. A refusal or an error ends the path with false, before the summary and the
 * redisplay. Neither operation calls prepare(), so unsaved edits are offered for saving only when
 * the caller does that first.
 */
#include "desktop/tools/fields/CChangeMoveFieldsController.h"

#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/WindowMessages.h"
#include "desktop/tools/ServeWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/ServiceText.h"
#include "foundation/text/TextCase.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "widgets/progress/ProgressCallback.h"

using Edit = CChangeMoveFieldsController::FieldChange::Edit;
using Place = CChangeMoveFieldsController::FieldMove::Place;

namespace {

// The default covers toggled case and also a number that matches none of the cases, so a key comes
// back for any value.
const char* caseKey(int textCase)
{
    switch (static_cast<Orvane::TextCases>(textCase)) {
    case Orvane::TextCases::Sentence: return "IDS_CHANGEFIELDS_SENTENCECASE";
    case Orvane::TextCases::Upper: return "IDS_CHANGEFIELDS_UPPERCASE";
    case Orvane::TextCases::Lower: return "IDS_CHANGEFIELDS_LOWERCASE";
    case Orvane::TextCases::Capitalized: return "IDS_CHANGEFIELDS_EVERYWORDCASE";
    default: return "IDS_CHANGEFIELDS_TOGGLECASE";
    }
}

} // namespace

std::wstring ChangeFieldsQuestion(const CChangeMoveFieldsController::FieldChange& change, int count,
                                  const std::wstring& library)
{
    // Indexed by the value of change.edit, so the entries must stand in the order of Edit: value 3
    // picks the wording for clearing a field.
    static constexpr const char* keys[] = {"IDS_CHANGEFIELDS_INSERTAFTER", "IDS_CHANGEFIELDS_INSERTBEFORE",
                                           "IDS_CHANGEFIELDS_REPLACEFIELD", "IDS_CHANGEFIELDS_CLEARFIELD",
                                           "IDS_CHANGEFIELDS_CHANGECASE"};
    const std::wstring field = GetFieldName(change.field, "Change Move Field");
    // For a change of case the question names the case; for the other edits it quotes the text,
    // without its styles.
    const std::wstring detail = change.edit == Edit::ChangeCase ? wLocalString(caseKey(change.textCase))
                                                                : FromServiceText(change.text).text();
    return wLocalString(keys[static_cast<int>(change.edit)], countText(count), library, detail, field,
                        getPluralStr(count));
}

std::wstring MoveFieldsQuestion(const CChangeMoveFieldsController::FieldMove& move, int count,
                                const std::wstring& library)
{
    // Indexed by the value of move.place, so this order must follow Place.
    static constexpr const char* keys[] = {"IDS_MOVEFIELDS_INSERTAFTER", "IDS_MOVEFIELDS_INSERTBEFORE",
                                           "IDS_MOVEFIELDS_REPLACEFIELD"};
    // A copy looks its source up in the copy list, which has the record number too; the
    // destination comes from the common list either way.
    const std::wstring source = GetFieldName(move.source, move.copy ? "Copy Field" : "Change Move Field");
    const std::wstring destination = GetFieldName(move.destination, "Change Move Field");
    return wLocalString(keys[static_cast<int>(move.place)], countText(count), library,
                        wLocalString(move.copy ? "Copy" : "Move"), source, destination, getPluralStr(count),
                        wLocalString(move.copy ? "a copy of" : "the"));
}

CChangeMoveFieldsController::CChangeMoveFieldsController(ILibraryWindow& library)
    : QObject(&library), m_library(library)
{
}

bool CChangeMoveFieldsController::isEnabled() const
{
    return m_library.displayMode() != DisplayMode::Online && !m_library.IsTableViewReadOnly();
}

bool CChangeMoveFieldsController::prepare() const
{
    auto* editors = m_library.providers().find<IReferenceEditors>();
    // With no editors provider in the window there is nothing to save, and the operation may go
    // on.
    return !editors ||
           editors->saveModifiedRecords(*m_library.currentRecordList(), SavePrompt::SaveDiscardOrCancel);
}

bool CChangeMoveFieldsController::confirm(const std::wstring& question) const
{
    const Alert alert{.kind = Alert::Kind::Warning,
                      .text = question,
                      .buttons = {wLocalString("OK"), wLocalString("Cancel")},
                      .parent = m_library.window()};
    // Buttons count from 0 in the order given above, so OK must stay first in that list.
    return PresentAlert(alert).button == 0;
}

void CChangeMoveFieldsController::showSummary(int changed, int total) const
{
    ServeWindowAfterChange();
    PresentAlert({.kind = Alert::Kind::Information,
                  .text = wLocalString("IDS_CHANGETEXT_SUMMARY", countText(changed), getPluralStr(changed),
                                       countText(total), getPluralStr(total)),
                  .parent = m_library.window()});
}

void CChangeMoveFieldsController::redisplay() const
{
    // As the list is now, and sorted again, as Change Text shows it: a smart group that it shows may have let
    // some go meanwhile, and the change may have moved rows in the list's order. The window answers between
    // the selection's copy, which may hold a million, and the list shown again.
    ILibraryWindow::RecordList selected = m_library.GetSelectedRecordList();
    ServeWindowAfterChange();
    m_library.messages().Send(
        DisplayList{.selected = std::move(selected), .sort = true, .shows = ShownList::Same});
}

bool CChangeMoveFieldsController::changeFields(const FieldChange& change) const
{
    // One list serves the question, the change and the summary, so the count that the user agrees
    // to comes from the list that is then changed.
    const auto shown = m_library.currentRecordList();
    if (!confirm(ChangeFieldsQuestion(change, shown->GetCount(), m_library.displayName().toStdWString())))
        return false;
    int changed = 0;
    const auto progress = Quillmark::CreateProgressWithoutCancel(Common::LocalString("IDS_SET_MSG_CHGFLDS"));
    // The count of changed references comes back through the last argument. On an error neither
    // the summary nor the redisplay follows.
    if (!ReportOnError(GetDatabaseExtension()->ChangeField(*shown, change, progress.get(), changed)))
        return false;
    showSummary(changed, shown->GetCount());
    redisplay();
    return true;
}

bool CChangeMoveFieldsController::moveFields(const FieldMove& move) const
{
    const auto shown = m_library.currentRecordList();
    if (!confirm(MoveFieldsQuestion(move, shown->GetCount(), m_library.displayName().toStdWString())))
        return false;
    int changed = 0;
    // Here the flag only picks the progress text; the engine gets it inside move.
    const auto progress = Quillmark::CreateProgressWithoutCancel(
        Common::LocalString(move.copy ? "IDS_SET_MSG_CPYFLDS" : "IDS_SET_MSG_MVGFLDS"));
    if (!ReportOnError(GetDatabaseExtension()->MoveField(*shown, move, progress.get(), changed)))
        return false;
    showSummary(changed, shown->GetCount());
    redisplay();
    return true;
}
