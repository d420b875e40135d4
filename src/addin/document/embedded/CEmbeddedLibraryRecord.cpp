/*
 * Takes the texts for lists and the identifying keys out of a record's XML once, when the record
 * is made. Searching parses the XML again, because it looks through all fields and not just the
 * few that are kept. MakeSortKey is separate from both and prepares a text for ordering.
 */
#include "addin/document/embedded/CEmbeddedLibraryRecord.h"

#include "foundation/record/RecordXml.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <QChar>

#include <algorithm>

namespace {

std::wstring surnameOfFirst(std::wstring_view names)
{
    const std::wstring name = FirstParagraph(names);
    const std::size_t comma = name.find(L',');
    // "Doe, J." gives "Doe". Without a comma the name ends at the first blank, and without either
    // it stays whole.
    return name.substr(0, comma != name.npos ? comma : name.find(L' '));
}

bool partsWords(wchar_t character)
{
    return !QChar::isLetterOrNumber(character) && !QChar::isMark(character);
}

bool containsTerm(std::wstring_view text, std::wstring_view term)
{
    const bool isPrefix = term.ends_with(L'*');
    term.remove_suffix(isPrefix ? 1 : 0);
    // An occurrence inside a word does not end the search: for "art" in "part art" the one at 1
    // fails and the one at 5 counts. A lone "*" leaves an empty term, which fits any text.
    for (std::size_t start = text.find(term); start != text.npos; start = text.find(term, start + 1)) {
        const std::size_t end = start + term.size();
        if ((start == 0 || partsWords(text[start - 1])) &&
            (isPrefix || end == text.size() || partsWords(text[end])))
            return true;
    }
    return false;
}

} // namespace

CEmbeddedLibraryRecord::CEmbeddedLibraryRecord(std::wstring recordXml) : xml(std::move(recordXml))
{
    QMRecord record;
    if (!LoadXML(Common::ToUTF8(xml), record))
        return;
    firstAuthor = surnameOfFirst(record.GetField(Field::Author).text());
    year = record.GetField(Field::Year).text();
    title = FirstParagraph(record.GetField(Field::Title).text());
    referenceType = record.GetReferenceTypeName();
    keys = WT::RecordKeysOf(xml);
    // A record left without keys is compared by author, year and title when the library is loaded.
    std::erase_if(keys, [](const WT::RecordKey& key) { return key.dbId.empty(); });
}

bool CEmbeddedLibraryRecord::Matches(const std::vector<WT::QueryWord>& terms) const
{
    QMRecord record;
    if (!LoadXML(Common::ToUTF8(xml), record))
        return false;
    std::vector<std::wstring> texts;
    for (const auto& [field, value] : record.fields())
        texts.push_back(Orvane::ToLower(value.text()));
    // Each term may be met by a different field. Empty terms and those with a leading "#" are
    // passed over, so a query of nothing else matches every readable record.
    return std::ranges::all_of(terms, [&](const WT::QueryWord& word) {
        const std::wstring term = Orvane::ToLower(word.text);
        return term.empty() || term.starts_with(L'#') ||
               std::ranges::any_of(texts, [&](const std::wstring& text) { return containsTerm(text, term); });
    });
}

std::wstring MakeSortKey(std::wstring_view text)
{
    const std::wstring key = Orvane::ToLower(Common::Trim(text));
    for (const std::wstring_view article : {L"a ", L"an ", L"the ", L"le ", L"la ", L"l'"}) {
        // Only one article is removed: "The A Team" becomes "a team".
        if (key.starts_with(article))
            return key.substr(article.size());
    }
    return key;
}
