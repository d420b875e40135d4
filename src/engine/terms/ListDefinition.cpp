/*
 * Decides how a list cuts a field's text into terms, which reference types it takes, which terms
 * are valid and by what key they are compared. Callers split first, then trim and check each
 * piece, since split gives the pieces as they stand.
 */
#include "engine/terms/ListDefinition.h"

#include "foundation/text/Composition.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

using Quillmark::TermDelimiters;

namespace Engine {

namespace {

constexpr std::pair<int, char> kDelimiterCharacters[] = {
    {TermDelimiters::Comma, ','},      {TermDelimiters::Semicolon, ';'}, {TermDelimiters::Slash, '/'},
    {TermDelimiters::Backslash, '\\'}, {TermDelimiters::Hyphen, '-'},    {TermDelimiters::Period, '.'},
};

constexpr RefType kPeriodicalTypes[] = {RefType::JournalArticle, RefType::ElectronicArticle,
                                        RefType::MagazineArticle, RefType::NewspaperArticle, RefType::Review};

} // namespace

bool ListDefinition::isAuthorList() const
{
    // One author field is enough to make the whole list an author list.
    return !isJournalList && std::ranges::any_of(fields, OVServices::IsAuthorField);
}

bool ListDefinition::appliesTo(RefType type) const
{
    return !isJournalList || std::ranges::count(kPeriodicalTypes, type) > 0;
}

// Line breaks separate terms in every list; the chosen delimiters don't count for journals and
// authors, whose names may contain them. Empty pieces are kept: "a;;b" split at semicolons gives
// "a", "" and "b", and an empty text gives one empty piece. The pieces are views into the text,
// which must outlive them.
std::vector<std::string_view> ListDefinition::split(std::string_view text) const
{
    std::string characters = "\r\n";
    std::string_view custom;
    if (!isJournalList && !isAuthorList()) {
        for (const auto& [bit, character] : kDelimiterCharacters) {
            if (delimiters.bits & bit)
                characters += character;
        }
        custom = delimiters.custom;
    }

    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Looked for before the single characters, so that a custom "--" is taken whole even if
        // the hyphen is a delimiter too.
        const bool isCustom = !custom.empty() && text.substr(at).starts_with(custom);
        if (isCustom || characters.find(text[at]) != characters.npos) {
            pieces.push_back(text.substr(start, at - start));
            start = at += isCustom ? custom.size() : 1;
        } else {
            ++at;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

bool IsValidTermText(std::string_view text, std::size_t maxLength)
{
    text = Common::Trim(text);
    // The length is in characters and not bytes, and white space at the ends doesn't count.
    return !text.empty() && CharacterCount(text) <= maxLength && text.find_first_of("\t\r\n") == text.npos;
}

std::string TermKey(std::string_view text)
{
    std::string key;
    AppendTermKey(key, text);
    return key;
}

std::string UncomposedTermKey(std::string_view text)
{
    return Common::ToUTF8(Orvane::FoldCase(Common::UTF8ToWide(text)));
}

void AppendTermKey(std::string& key, std::string_view text)
{
    // Text beyond ASCII is composed before its case is folded, and its key may differ from it in
    // length. ASCII text has nothing to compose and is lowered byte for byte, without a conversion
    // to wide characters.
    if (std::ranges::any_of(text, [](unsigned char byte) { return byte >= 0x80; })) {
        std::string composed;
        key += UncomposedTermKey(Common::Composed(text, composed));
        return;
    }
    const std::size_t start = key.size();
    // This may move the key's bytes, so the text mustn't be a view into the key.
    key.resize(start + text.size());
    std::ranges::transform(text, key.begin() + static_cast<std::ptrdiff_t>(start),
                           [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
}

std::size_t CharacterCount(std::string_view text)
{
    // Bytes of the form 10xxxxxx continue a character and aren't counted: "né" has three bytes and
    // gives 2.
    return std::ranges::count_if(text, [](char byte) { return (byte & 0xC0) != 0x80; });
}

} // namespace Engine
