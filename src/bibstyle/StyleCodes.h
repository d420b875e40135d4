#pragma once

#include <cstdint>

// The choices of an output style, under the codes that its file holds.
namespace Orvane {

// A choice that counts only while its check box is on.
template <class Code>
struct Switchable {
    Code code{};
    bool on = false;

    bool operator==(const Switchable&) const = default;
};
// In a file, what is added to the code for `on`.
inline constexpr std::int32_t kSwitchedOnFlag = 0x40;

// Names

enum class NameOrder : std::int32_t {
    GivenFirst,        // Jane Smith
    SurnameCommaGiven, // Smith, Jane
    SurnameGiven,      // Smith Jane
};

enum class InitialsFormat : std::int32_t {
    FullName,
    PeriodsAndSpaces, // B. C.
    Periods,          // B.C.
    Spaces,           // B C
    Bare,             // BC
    SurnameOnly,
};

enum class NameCapitalization : std::int32_t {
    AsTyped,
    Normal, // Mends names typed all in capitals or without any.
    Capitals,
    SmallCapitals,
};

enum class ListAbbreviation : std::int16_t {
    None,
    EtAl,     // The first names and the abbreviation text.
    Ellipsis, // The first names, the ellipsis and the last name.
};

// The authors of a work that follows another of theirs.
enum class SubsequentWorks : std::int32_t { Print, Omit, Replace };

// What stands for the author of a work that has none.
enum class AnonymousFormat : std::int16_t { Blank, ShortTitle, FullTitle, Text, ShortElseFullTitle };

// Citations

// Whether (Smith 1999; Smith 2001) becomes (Smith 1999, 2001).
enum class AbbreviatedCitations : std::int32_t { Off, UnlessSuffixed, On };

enum class AmbiguityTitle : std::int32_t { Unset, Short, Full };

enum class AmbiguityLetter : std::int32_t {
    Unset,
    RepeatYear,  // 2001a, 2001b
    LetterAlone, // 2001a, b
};

enum class LetterStyle : std::int32_t { Lower, Upper };

// How one work of a grouped reference is cited.
enum class LetterNumberFormat : std::int32_t {
    Parentheses, // 1(a)
    Brackets,    // 1[a]
    Joined,      // 1a
    NumberOnly,  // 1
};

enum class SortOrder : std::int32_t { ByKeys, AsBibliography, ByAppearance };

// Footnotes

enum class FootnoteFormat : std::int32_t { AsBibliography, AsInText, OwnTemplates };

// A work cited twice in a row.
enum class RepeatedReference : std::int32_t { Replace, OmitRepeatedData, Normal };

// Two works in a row that have the same secondary title.
enum class RepeatedSource : std::int32_t { Replace, ReplaceSecondaryTitle, Normal };

// Fields

enum class TitleCapitalization : std::int32_t { AsTyped, Headline, Sentence };

enum class PageNumberFormat : std::int32_t {
    AsTyped,
    FirstPage,            // 123
    Minimal,              // 123-5
    Full,                 // 123-125
    FirstPageForJournals, // Other types get the full range.
    TwoDigits,            // 123-25
};

// How the month and day of the Date field, and whole dates such as the Access Date, are printed.
enum class DateFormat : std::int32_t {
    AsTyped,
    MonthDayYear, // May 14, 2020
    DayMonthYear, // 14 May 2020
    YearMonthDay, // 2020 May 14, with the month abbreviated
};

enum class JournalFormat : std::int32_t { AsTyped, FullName, Abbreviation1, Abbreviation2, Abbreviation3 };

// Where a comma or full stop goes at a closing quotation mark.
enum class PunctuationLanguage : std::int32_t { InsideQuotes, OutsideQuotes };

// Layout

// Which paragraphs of a bibliography entry have a hanging indent.
enum class HangingIndent : std::int32_t { None, All, First, Second, AllButFirst };

enum class ReferenceHeadingAlignment : std::int32_t { Left, Centered };

enum class SectionFormatting : std::int32_t { OneList, ListPerSection, Both };

enum class FigurePlacement : std::int32_t { InText, AtEnd };
enum class CaptionPlacement : std::int32_t { Above, Below };

} // namespace Orvane
