/*
 * Turns citations into the temporary text that users see and edit, and back. For writing,
 * MakeUnformatted picks the note form or one of two syntaxes, and a group is joined and put
 * between the delimiters. For reading, a group without its delimiters goes through
 * ExtractCitations first, since ParseUnformatted takes a single citation and hands it to
 * CitationParser. Both directions depend on the same preferences for delimiters and markers, so a
 * change to what is written needs its match in the parser.
 */
#include "citation/UnformattedSpec.h"

#include "citation/CitationParser.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/TextPieces.h"

#include <algorithm>

bool g_bIsKSConverter = false;

namespace WT {
namespace {

// An empty piece adds no separator either, and none is put before the first piece.
void appendPiece(std::wstring& text, std::wstring_view separator, std::wstring_view piece)
{
    if (piece.empty())
        return;
    if (!text.empty())
        text += separator;
    text += piece;
}

// With neither an ID text nor a number, what is left out of the citation has to identify the record.
std::wstring identifyingText(const Citation& citation)
{
    // The result may be empty here, which tells the caller to write the number instead.
    if (!citation.IDText.empty() || citation.recordNumber() != 0)
        return citation.IDText;
    // With author Smith and year 2000 both excluded, this gives "Smith 2000", and the citation is
    // written as ", , Smith 2000".
    std::wstring excluded = citation.ExcludeAuth ? citation.Author : L"";
    if (citation.ExcludeYear)
        appendPiece(excluded, L" ", citation.Year);
    return excluded;
}

// The size of the text stands for no separator, so the last citation needs none after it.
std::size_t findCitationEnd(std::wstring_view text)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == UnformattedSpec::kSeparator &&
            (index == 0 || text[index - 1] != UnformattedSpec::kEscape))
            return index;
    }
    return text.size();
}

} // namespace

UnformattedSpec::UnformattedSpec(bool converterSyntax)
    : m_strOpen(Common::Preferences::strOpenExpr),
      m_strClose(Common::Preferences::strCloseExpr),
      m_strRecNumMarker(Common::Preferences::strRecNumMarker),
      m_strPrefixMarker(Common::Preferences::strPrefixMarker),
      m_strNotesMarker(Common::Preferences::strNotesIndicator),
      m_bConverterSyntax(converterSyntax)
{
}

std::wstring UnformattedSpec::MakeDelimited(std::wstring_view text) const
{
    return m_strOpen + std::wstring(text) + m_strClose;
}

// Cuts by length without comparing, so the text must carry both delimiters. The minimum keeps a
// shorter text within its bounds.
std::wstring UnformattedSpec::StripDelimiters(std::wstring_view text) const
{
    text.remove_prefix(std::min(m_strOpen.size(), text.size()));
    text.remove_suffix(std::min(m_strClose.size(), text.size()));
    return std::wstring(text);
}

// A closing delimiter within the note becomes a blank, as it would end the citation early.
std::wstring UnformattedSpec::MakeNote(std::wstring_view text) const
{
    return m_strNotesMarker + StripDelims(text);
}

std::wstring UnformattedSpec::MakeUnformatted(const Citation& citation) const
{
    // A note takes precedence over all other members, none of which is written.
    if (!citation.Note.empty())
        return MakeNote(citation.Note);
    return m_bConverterSyntax ? MakeUnformatted_KS(citation) : MakeUnformatted_QM(citation);
}

std::wstring UnformattedSpec::MakeUnformatted(std::span<const Citation> citations) const
{
    std::vector<std::wstring> texts;
    for (const Citation& citation : citations)
        texts.push_back(MakeUnformatted(citation));
    return MakeDelimited(Common::Join(texts, L";"));
}

// Smith, 2000 and record 12 give "Smith, 2000 #12" when the number marker is "#". An excluded
// author or year leaves its place empty, but the comma between them stays, because the parser
// tells the fields apart by position.
std::wstring UnformattedSpec::MakeUnformatted_QM(const Citation& citation) const
{
    // Prefix, suffix and pages bypass this and lose just the closing delimiter, because the parser
    // doesn't unescape them.
    const auto field = [this](std::wstring_view value) { return StripDelims(EscapeReserved(value)); };

    std::wstring text;
    if (!citation.Prefix.empty())
        text = StripDelims(citation.Prefix) + m_strPrefixMarker;
    text += (citation.ExcludeAuth ? L"" : field(citation.Author)) + L", ";
    text += citation.ExcludeYear ? L"" : field(citation.Year);

    // The parser reads three fields before the suffix. Without an ID text or number, two commas
    // close the year and the empty ID text, as in "Smith, 2000,,see"; after an ID text one comma
    // is enough, and a number needs none.
    const wchar_t* beforeSuffix = L",,";
    if (const std::wstring identifier = identifyingText(citation); !identifier.empty()) {
        text += L", " + field(identifier);
        beforeSuffix = L",";
    } else if (citation.recordNumber() != 0) {
        text += L" " + m_strRecNumMarker + citation.RecNum;
        beforeSuffix = L"";
    }
    if (!citation.Suffix.empty())
        text += beforeSuffix + StripDelims(citation.Suffix);

    // Modifiers follow the pages, where the parser looks for them, so the page marker is written
    // when either is present.
    std::wstring tail = StripDelims(citation.Pages);
    for (const Modifier& modifier : kModifiers) {
        if (citation.*modifier.flag)
            tail += modifier.text;
    }
    return tail.empty() ? text : text + kPageMarker + tail;
}

// Smith, 2000 and record 12 give "Smith, 2000 12 /id". Unlike the other syntax, this one keeps an
// excluded author or year in the text and marks it with a switch.
std::wstring UnformattedSpec::MakeUnformatted_KS(const Citation& citation) const
{
    std::wstring text = citation.Author;
    appendPiece(text, L", ", citation.Year);
    if (citation.recordNumber() != 0)
        appendPiece(text, L" ", citation.RecNum + L" /id");
    // Excluding just the author gives /d, just the year /a, and both /h.
    if (citation.ExcludeAuth || citation.ExcludeYear)
        text += !citation.ExcludeYear ? L" /d" : citation.ExcludeAuth ? L" /h" : L" /a";
    if (!citation.Prefix.empty())
        text += L" /pt \"" + citation.Prefix + L'"';
    if (!citation.Suffix.empty())
        text += L" /ft \"" + citation.Suffix + L'"';
    if (!citation.Pages.empty())
        text += kPageMarker + citation.Pages;
    return text;
}

std::vector<std::wstring> UnformattedSpec::ExtractCitations(std::wstring_view text) const
{
    // A note stays whole, so separators in its text don't split it. An empty marker has to be
    // ruled out first, because any text starts with it.
    if (!m_strNotesMarker.empty() && text.starts_with(m_strNotesMarker))
        return {std::wstring(text)};

    std::vector<std::wstring> citations;
    // "A; B" gives "A" and "B": one blank after the separator is dropped. The result is never
    // empty, since empty text gives one empty citation and a separator at the end adds another.
    for (;;) {
        const std::size_t end = findCitationEnd(text);
        citations.emplace_back(text.substr(0, end));
        if (end == text.size())
            return citations;
        text.remove_prefix(end + 1);
        if (text.starts_with(L' '))
            text.remove_prefix(1);
    }
}

bool UnformattedSpec::ParseUnformatted(std::wstring_view text, Citation& citation) const
{
    text.remove_prefix(std::min(text.find_first_not_of(L' '), text.size()));
    // For a note, the other members of the citation keep what they held before the call.
    if (!m_strNotesMarker.empty() && text.starts_with(m_strNotesMarker)) {
        citation.Note = text.substr(m_strNotesMarker.size());
        return true;
    }
    return CitationParser(*this, text).parse(citation);
}

// The first character of the prefix marker counts too: unescaped in an author, it would make the
// parser take what stands before it for a prefix.
bool UnformattedSpec::IsReserved(wchar_t character) const
{
    return std::wstring_view(L"#,;@`").find(character) != std::wstring_view::npos ||
           m_strPrefixMarker.starts_with(character);
}

std::wstring UnformattedSpec::EscapeReserved(std::wstring_view text) const
{
    std::wstring escaped;
    for (const wchar_t character : text) {
        if (IsReserved(character))
            escaped += kEscape;
        escaped += character;
    }
    return escaped;
}

// Drops the escape and keeps the character after it, whatever that is, so two escapes in a row
// leave one. A lone escape at the end vanishes.
std::wstring UnformattedSpec::UnescapeReserved(std::wstring_view text)
{
    std::wstring plain;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == kEscape && ++index == text.size())
            break;
        plain += text[index];
    }
    return plain;
}

// Works from the end, so that a reserved character is met before the escape that may precede it.
// That escape is replaced by the one just added: a comma without an escape gains one, and an
// escaped comma stays as it was.
std::wstring UnformattedSpec::FixUnescapedReserved(std::wstring_view text) const
{
    std::wstring reversed;
    while (!text.empty()) {
        const wchar_t character = text.back();
        text.remove_suffix(1);
        reversed += character;
        if (!IsReserved(character))
            continue;
        reversed += kEscape;
        if (text.ends_with(kEscape))
            text.remove_suffix(1);
    }
    return {reversed.rbegin(), reversed.rend()};
}

std::wstring UnformattedSpec::StripDelims(std::wstring_view text) const
{
    // An empty delimiter can't occur in the text, so there is nothing to replace.
    return m_strClose.empty() ? std::wstring(text) : Common::ReplaceAll(text, m_strClose, L" ");
}

std::wstring MakeUnformatted(const Citation& citation)
{
    // This function and the two below build the spec anew on each call and so follow the
    // preferences of that moment.
    return UnformattedSpec().MakeUnformatted(citation);
}

std::wstring MakeUnformatted(std::span<const Citation> citations)
{
    return UnformattedSpec().MakeUnformatted(citations);
}

bool ParseUnformatted(std::wstring_view text, Citation& citation)
{
    return UnformattedSpec().ParseUnformatted(text, citation);
}

} // namespace WT
