/*
 * Answers the script commands that find references and that list the output styles. find builds an
 * XML query from its text, while query takes one ready made; both go through search, which asks
 * the libraries in turn and joins their hits into one list of ids. namedList turns a word such as
 * "shown" into the records of one library, both for the constraint of find and for get. Failures
 * leave as exceptions, so a search that fails in one library gives no partial answer.
 */
#include "desktop/scripting/ScriptCall.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IFormatService.h"

#include <QJsonArray>

namespace {

using RecordList = ScriptCall::RecordList;

// A word that names no list is refused: taken for "all", it would have a following delete hit every match.
RecordList namedList(const ILibraryWindow& library, const std::string& word)
{
    // Scripts have long had to spell it "highlihted".
    if (word == "selected" || word == "highlighted" || word == "highlihted")
        return library.GetSelectedRecordList();
    if (word == "shown")
        return library.currentRecordList();
    if (word != "all" && word != "hidden")
        throw ScriptError("\"%1\" is none of all, selected, highlighted, shown and hidden.", word);
    RecordList all;
    ThrowOnError(library.getDatabase()->GetAllRecords(all));
    // Hidden is what the window doesn't show: of 5 records with 2 shown, the other 3.
    return word == "all" ? all : all->Difference(*library.currentRecordList());
}

// `field` names the one field that the query searches, for telling the script that no type has it.
ScriptAnswer search(const std::vector<ILibraryWindow*>& libraries, const std::string& query,
                    const std::string& constraint, const std::string& field = {})
{
    std::vector<RecordId> ids;
    // An empty query visits no library and answers with no ids.
    for (const ILibraryWindow* library : query.empty() ? std::vector<ILibraryWindow*>() : libraries) {
        RecordList hits;
        const Status status = library->getDatabase()->Search(query, nullptr, nullptr, hits);
        if (status == Status::NotFound && !field.empty())
            throw ScriptError("No reference type has a field \"%1\".", field);
        if (status == Status::NotFound)
            throw ScriptError("The search names a field that does not exist.");
        if (status == Status::Failed)
            throw ScriptError("The text is not the XML of a query. To search for words, use find.");
        ThrowOnError(status);
        // Applied library by library, since each window has its own selection and its own shown
        // list.
        if (!constraint.empty())
            hits = hits->Intersection(*namedList(*library, constraint));
        ids.insert(ids.end(), hits->GetRecordIDs().begin(), hits->GetRecordIDs().end());
    }
    return IdsAnswer(ids);
}

ScriptAnswer QMFindCommand(const ScriptCall& call)
{
    SearchTerm term;
    term.value = Common::UTF8ToWide(call.direct());
    if (call.has("field"))
        term.fieldName = Common::UTF8ToWide(call.text("field"));
    const SearchSpec specification{.terms = {term}, .recNumOptional = true};
    return search(QMDocumentController::shared().libraryDocuments(), specification.make_xml_query(),
                  call.word("constraint"), call.text("field"));
}

ScriptAnswer QMQueryCommand(const ScriptCall& call)
{
    // No field is passed on, as the query may name several; one that doesn't exist gets the
    // general message. Without a document, all open libraries are searched.
    return search(call.has("document") ? std::vector{&call.library("document")}
                                       : QMDocumentController::shared().libraryDocuments(),
                  call.direct(), {});
}

ScriptAnswer QMGetCommand(const ScriptCall& call)
{
    // namedList compares exactly, so the word is lowered first, and "Shown" works like "shown".
    return IdsAnswer(namedList(call.library("document"), ToQString(call.direct()).toLower().toStdString())
                         ->GetRecordIDs());
}

ScriptAnswer outputStyles(const ScriptCall&)
{
    std::vector<std::string> names;
    ThrowOnError(GetFormatService()->GetOutputStyles(names));
    QJsonArray answer;
    for (const std::string& name : names)
        answer.append(ToQString(name));
    return answer;
}

} // namespace

ScriptCommands FindScriptCommands()
{
    return {
        {"find", QMFindCommand}, {"query", QMQueryCommand}, {"get", QMGetCommand}, {"styles", outputStyles}};
}
