/*
 * Replaces or deletes text in the references that a library window shows, or changes their type. A
 * request goes through find(), which gives the matching references, then a question with the
 * counts, then one of three engine calls on just those matches, and last a report and a new
 * selection in the list. isEnabled() and prepare() are separate steps that changeText() doesn't
 * call, so they are up to the caller. Each question and message has the library window as its
 * parent.
 */
#include "desktop/tools/text/CChangeTextController.h"

#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/WindowMessages.h"
#include "desktop/tools/ServeWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/ServiceText.h"
#include "foundation/text/TextCase.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IRefTypeService.h"
#include "widgets/progress/ProgressCallback.h"

#include <algorithm>

using Common::ToUTF8;
using OVServices::IRecordList;

namespace {

// The fields whose contents are links.
constexpr Field kLinkFields[] = {Field::FileAttachments, Field::Figure};

} // namespace

// Matches the name without regard to case and passes over hidden types. None is the answer for an
// empty name, an unknown one, or when the service isn't there.
RefType RefTypeNameToID(const std::wstring& name)
{
    const auto types = GetRefTypeService();
    if (!types || name.empty())
        return RefType::None;
    for (const Quillmark::ReferenceType& type : types->GetReferenceTypes()) {
        if (!type.isHidden() && Orvane::EqualsIgnoringCase(Common::UTF8ToWide(type.name), name))
            return type.id;
    }
    return RefType::None;
}

// The library window is the QObject parent, so it deletes this controller and the reference held
// to it stays good.
CChangeTextController::CChangeTextController(ILibraryWindow& library) : QObject(&library), m_library(library)
{
}

bool CChangeTextController::isEnabled() const
{
    return m_library.displayMode() != DisplayMode::Online && !m_library.IsTableViewReadOnly();
}

bool CChangeTextController::prepare() const
{
    auto* editors = m_library.providers().find<IReferenceEditors>();
    // Where the window has no editors there is nothing to save, and the answer is yes. Otherwise
    // the user may save, discard or cancel, and the result is passed on.
    return !editors ||
           editors->saveModifiedRecords(*m_library.currentRecordList(), SavePrompt::SaveDiscardOrCancel);
}

// Null means that the search failed and that this has been reported; an empty list means that
// nothing matched.
CBasePtr<IRecordList> CChangeTextController::find(const ChangeTextRequest& request,
                                                  const IRecordList& shown) const
{
    // A type has to match as a whole, while text in other fields may match anywhere within them.
    const bool isType = request.field == Field::ReferenceType;
    Common::SearchSpec search;
    search.terms.emplace_back(SearchOp::And, request.field, request.fieldName,
                              isType ? SearchOp::Is : SearchOp::Contains, request.find);
    search.matchCase = request.matchCase;
    // Whole words mean nothing to a text of spaces alone.
    search.matchWholeWords = request.wholeWords && request.find.find_first_not_of(L' ') != std::wstring::npos;
    // All references are searched as the library, in the order of their numbers: placing a million ids of the
    // list's order held the window some 25 ms as the search began, and its order is no part of the answer.
    OVServices::IDatabase& library = *m_library.getDatabase();
    // Both conditions are needed: if the list shown has a different count from the library, the
    // search keeps to that list. Null as the scope stands for the whole library.
    const bool isLibrary = m_library.showingAllReferences() && shown.GetCount() == library.GetRecordCount();
    CBasePtr<IRecordList> found;
    if (!ReportOnError(library.Search(search.make_xml_query(), isLibrary ? nullptr : &shown,
                                      Quillmark::CreateUndoableProgress().get(), found)))
        return nullptr;
    return found;
}

// True once the engine has done its work, even if it counts no changes. False when the search
// fails, nothing is found, the user cancels or the engine fails; the list's selection is then left
// alone.
bool CChangeTextController::changeText(const ChangeTextRequest& request) const
{
    const auto shown = m_library.currentRecordList();
    const auto found = find(request, *shown);
    if (!found)
        return false;
    const int shownCount = shown->GetCount();
    const int foundCount = found->GetCount();
    if (foundCount == 0) {
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("IDS_CHANGETEXT_NOT_FOUND", request.find),
                      .parent = m_library.window()});
        return false;
    }
    const bool isType = request.field == Field::ReferenceType;
    const std::wstring& replacement = request.replacement.text();
    // The type is tested first, so an empty replacement text counts as a deletion only for the
    // other fields.
    const char* key = isType                ? "IDS_CHANGETEXT_PROMPT_REPLACE_REFTYPE"
                      : replacement.empty() ? "IDS_CHANGETEXT_PROMPT_DELETE"
                                            : "IDS_CHANGETEXT_PROMPT_REPLACE";
    // “ all” is put in only when every reference shown matches and there is more than one: 5 of 5
    // has it, while 3 of 5 and 1 of 1 don't.
    const std::wstring question = wLocalString(
        key, countText(shownCount), getPluralStr(shownCount), m_library.displayName(), request.find,
        foundCount == shownCount && foundCount > 1 ? wLocalString(" all") : std::wstring(),
        countText(foundCount), getPluralStr(foundCount), replacement);
    const Alert alert{.kind = Alert::Kind::Warning,
                      .text = question,
                      .buttons = {wLocalString("OK"), wLocalString("Cancel")},
                      .parent = m_library.window()};
    if (PresentAlert(alert).button != 0)
        return false;

    const auto engine = GetDatabaseExtension();
    const auto progress = Quillmark::CreateUndoableProgress();
    // Used by the two text replacements only; a change of type goes by the ids oldType and newType
    // instead.
    const Quillmark::IDatabaseExtension::Replacement how{request.matchCase, request.wholeWords,
                                                         request.retainCapitalisation, ToUTF8(request.find),
                                                         ToServiceText(request.replacement)};
    std::int64_t changes = 0;
    // The engine gets `found`, not `shown`, so it works on the same references that the question
    // counted. The link fields are passed only when any field may be changed; a single field is
    // named by the request itself.
    const Status status = isType ? engine->ChangeReferenceType(*found, request.oldType, request.newType,
                                                               progress.get(), changes)
                          : request.field == Field::AnyField
                              ? engine->ReplaceAnyFieldText(*found, kLinkFields, how, progress.get(), changes)
                              : engine->ReplaceFieldText(*found, request.field, how, progress.get(), changes);
    if (!ReportOnError(status))
        return false;
    ServeWindowAfterChange();
    // Gives two numbers, as one reference can hold several changes: 7 changes in 3 references, for
    // instance.
    PresentAlert({.kind = Alert::Kind::Information,
                  .text = wLocalString("IDS_CHANGETEXT_SUMMARY", countText(changes), getPluralStr(changes),
                                       countText(foundCount), getPluralStr(foundCount)),
                  .parent = m_library.window()});
    // As the list is now: a smart group that it shows may have let some go meanwhile.
    m_library.messages().Send(DisplayList{.selected = found, .sort = true, .shows = ShownList::Same});
    return true;
}
