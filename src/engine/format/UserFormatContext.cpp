/*
 * Gathers the user's word lists, type names, journal names and merge preference into the
 * FormatContext that formatting reads. The word lists and the preference are taken once, when the
 * context is made, while type and journal names are looked up at each call through functions
 * stored in it. A journal lookup goes from a record's number to its origin, then to that origin's
 * open library and its term lists.
 */
#include "engine/format/UserFormatContext.h"

#include "engine/core/Registry.h"
#include "engine/store/Library.h"
#include "engine/terms/TermStore.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "services/IRefTypeService.h"
#include "services/IWordListService.h"

using Common::UTF8ToWide;
using Orvane::JournalFormat;
using OVServices::ServiceID;
using Quillmark::IWordListService;

namespace Engine {
namespace {

std::vector<std::wstring> wordsOf(IWordListService::List list)
{
    std::vector<std::wstring> words;
    for (const std::string& word : Service<IWordListService>(ServiceID::WordLists)->GetWords(list))
        words.push_back(UTF8ToWide(word));
    return words;
}

// Gives an empty name for a type that the service doesn't know.
std::wstring typeName(RefType id)
{
    const auto* type = Service<Quillmark::IRefTypeService>(ServiceID::ReferenceTypes)->GetReferenceType(id);
    // A hidden type's name begins with a dot.
    return type ? UTF8ToWide(type->name.substr(type->name.starts_with('.'))) : L"";
}

// The first journal list that knows the journal decides; when none does, the name is empty.
std::wstring journalName(const Library& library, const std::wstring& journal, JournalFormat format)
{
    TermStore& terms = TermStore::Of(library);
    for (const ListDefinition& list : terms.lists()) {
        const auto term =
            list.isJournalList ? terms.findJournal(list, Common::ToUTF8(journal)) : std::nullopt;
        if (!term)
            continue;
        // Counts from zero: Abbreviation1 gives 0 and the enumerator one above it gives 1.
        // FullName doesn't use the number.
        const int abbreviation = static_cast<int>(format) - static_cast<int>(JournalFormat::Abbreviation1);
        return UTF8ToWide(format == JournalFormat::FullName ? term->text
                                                            : term->abbreviations.at(abbreviation));
    }
    return {};
}

} // namespace

FormatContext UserFormatContext(std::vector<RecordId> origins)
{
    FormatContext context{.mergeDuplicates = Common::FormattingPrefs::bMergeDuplicates,
                          .authorStopWords = wordsOf(IWordListService::List::AuthorStopWords),
                          .titleStopWords = wordsOf(IWordListService::List::TitleStopWords),
                          .changeCaseWords = wordsOf(IWordListService::List::ChangeCase),
                          .typeName = typeName};
    SetOrigins(context, RecordIds(origins));
    return context;
}

std::shared_ptr<const RecordIds> SetOrigins(FormatContext& context, RecordIds origins)
{
    // Shared by the function below and the caller, so the origins live as long as either needs
    // them.
    auto kept = std::make_shared<const RecordIds>(std::move(origins));
    context.journalName = [kept](int record, const std::wstring& journal, JournalFormat format) {
        // A record past the end of the origins has no library, so a context made without origins
        // gives empty journal names.
        const Library* library =
            record < std::ssize(*kept) ? Library::Find((*kept)[record].database) : nullptr;
        return library ? journalName(*library, journal, format) : std::wstring();
    };
    return kept;
}

} // namespace Engine
