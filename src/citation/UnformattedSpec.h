#pragma once

#include "citation/Citation.h"

#include <optional>
#include <span>

// For a converter that loads the add-in and wants citations written in its own syntax.
extern bool g_bIsKSConverter;

namespace WT {

// The syntax of temporary citations, such as {see \Smith, 2000 #12@45;Jones, 1999 #3}. Make one for a
// whole scan or command.
class UnformattedSpec {
public:
    static constexpr wchar_t kEscape = L'`';
    static constexpr wchar_t kSeparator = L';';
    static constexpr wchar_t kPageMarker = L'@';

    struct Modifier {
        std::wstring_view text;
        bool Citation::* flag;
    };
    // They are written, and recognised, in this order.
    static constexpr Modifier kModifiers[] = {{L"@author-year", &Citation::AuthorYear},
                                              {L"@hidden", &Citation::Hidden},
                                              {L"@shared-groups", &Citation::SharedGroups}};

    // With the symbols of the user's preferences.
    explicit UnformattedSpec(bool converterSyntax = g_bIsKSConverter);

    std::wstring MakeDelimited(std::wstring_view text) const;
    // By their length; they are not compared.
    std::wstring StripDelimiters(std::wstring_view text) const;
    std::wstring MakeNote(std::wstring_view text) const;
    // One citation, without delimiters.
    std::wstring MakeUnformatted(const Citation& citation) const;
    // A group, with them.
    std::wstring MakeUnformatted(std::span<const Citation> citations) const;

    // The citations of a group's text without its delimiters: at least one, and only one for a note.
    std::vector<std::wstring> ExtractCitations(std::wstring_view text) const;
    // Fills in what the text of one citation says. False, with nothing changed, when it names no record.
    bool ParseUnformatted(std::wstring_view text, Citation& citation) const;

    bool IsReserved(wchar_t character) const;
    std::wstring EscapeReserved(std::wstring_view text) const;
    static std::wstring UnescapeReserved(std::wstring_view text);
    // Escapes what isn't escaped yet.
    std::wstring FixUnescapedReserved(std::wstring_view text) const;
    // With a space for each close delimiter, which would end the citation.
    std::wstring StripDelims(std::wstring_view text) const;

    std::wstring m_strOpen;
    std::wstring m_strClose;
    std::wstring m_strRecNumMarker;
    std::wstring m_strPrefixMarker;
    std::wstring m_strNotesMarker;
    bool m_bConverterSyntax;

private:
    std::wstring MakeUnformatted_QM(const Citation& citation) const;
    std::wstring MakeUnformatted_KS(const Citation& citation) const;
};

// The same, with the symbols of the preferences.
std::wstring MakeUnformatted(const Citation& citation);
std::wstring MakeUnformatted(std::span<const Citation> citations);
bool ParseUnformatted(std::wstring_view text, Citation& citation);

} // namespace WT
