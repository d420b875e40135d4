#pragma once

#include "bibstyle/GroupRec.h"
#include "bibstyle/StyleCodes.h"

#include <array>

// An output style as a tree of plain values. StyleFile.h reads and writes it; engine/format applies it.
namespace Orvane {

struct BibStyleInfoRec {
    std::wstring name; // Only kept: a style goes by the name of its file.
    std::wstring basedOn;
    std::wstring category;
    CStyledString comments;
    std::wstring fullName;
    std::wstring publisher;
    std::wstring publisherUrl;

    bool operator==(const BibStyleInfoRec&) const = default;
};

// The separators for lists of a range of lengths.
struct AuthSeps {
    std::int16_t minAuthors = 0;
    std::int16_t maxAuthors = 0;
    CStyledString betweenAuthors;
    CStyledString beforeLast;

    bool operator==(const AuthSeps&) const = default;
};

// How a long list of names is cut.
struct AuthListAbb {
    ListAbbreviation abbreviate = ListAbbreviation::None;
    std::int16_t minAuthors = 0;
    std::int16_t listFirst = 0;
    bool italic = false;
    std::wstring abbreviationText;
    std::wstring ellipsis = L", . . . ";
    // After two names or more a comma comes before the text, as in "Berg, Kim, et al." but "Berg et al.".
    bool commaAfterSeveralNames = false;

    bool operator==(const AuthListAbb&) const = default;
};

struct AuthFmt {
    InitialsFormat initialsFormat = InitialsFormat::FullName;
    NameOrder firstAuthorFormat = NameOrder::SurnameCommaGiven;
    NameOrder otherAuthorsFormat = NameOrder::SurnameCommaGiven;
    NameCapitalization capitalization = NameCapitalization::Normal;
    bool capitalizeLastNameOnly = false;
    std::vector<AuthSeps> separators;
    AuthListAbb abbreviation;
    SubsequentWorks subsequentWorksFormat = SubsequentWorks::Print;
    CStyledString subsequentWorksText = L"---";

    bool operator==(const AuthFmt&) const = default;
};

struct SortByRec {
    std::int32_t fieldId = 0;   // A local number, or Field::FirstAuthor or Field::NumberOfAuthors.
    std::int32_t direction = 0; // 0 for ascending.

    bool operator==(const SortByRec&) const = default;
};

struct SortFieldsRec {
    static constexpr std::size_t kMaxKeys = 50;

    std::vector<SortByRec> sortBy;
    std::wstring text; // The locale; empty for the system's.

    bool operator==(const SortFieldsRec&) const = default;
};

struct StyleSortRec {
    SortOrder sortOrder = SortOrder::ByKeys;
    SortFieldsRec fields;

    bool operator==(const StyleSortRec&) const = default;
};

// Groups that stand in for those of fields that a record lacks.
struct FieldSubstitutions {
    bool volumePagesEnabled = false;
    Groups volumePagesGroups;
    bool pmcidEnabled = false;
    Groups pmcidGroups;
    bool doiEnabled = false;
    Groups doiGroups;
    bool editorTranslatorEnabled = false; // When they are the same people.
    Groups editorTranslatorGroups;

    bool operator==(const FieldSubstitutions&) const = default;
};

// A category of the bibliography.
struct ReferenceGroup {
    std::vector<std::int32_t> refTypes; // Local numbers.
    CStyledString heading;
    ReferenceHeadingAlignment kind = ReferenceHeadingAlignment::Left;

    bool operator==(const ReferenceGroup&) const = default;
};

struct ReferenceGroupLayout {
    std::vector<ReferenceGroup> groups;

    bool operator==(const ReferenceGroupLayout&) const = default;
};

struct LayoutRec {
    HangingIndent indent = HangingIndent::None;

    bool operator==(const LayoutRec&) const = default;
};

struct BibFmtRec {
    TitleCapitalization titleCapitalization = TitleCapitalization::AsTyped;
    AuthFmt authors;
    AuthFmt editors;
    TemplateMap templates;
    Groups prefixGroups; // Before and after every entry.
    Groups suffixGroups;
    LayoutRec layout;
    StyleSortRec sort;
    bool sortEdited = false; // Edited books come after the same people's own works.
    FieldSubstitutions substitutions;
    ReferenceGroupLayout categories;

    bool operator==(const BibFmtRec&) const = default;
};

struct RangeRec {
    bool useNumberRanges = true;
    std::int16_t rangeValue = 1; // These two are only kept.
    CStyledString rangeText;

    bool operator==(const RangeRec&) const = default;
};

// Works that are first cited together share one number and one entry.
struct GroupedRefsRec {
    bool useGroupReferences = false;
    CStyledString groupSeparator;
    bool useLetters = false;
    LetterStyle letterStyle = LetterStyle::Lower;
    LetterNumberFormat letterNumberFormat = LetterNumberFormat::Joined;
    CStyledString letterPrefix; // Around the letter in the bibliography.
    CStyledString letterSuffix;

    bool operator==(const GroupedRefsRec&) const = default;
};

struct CitFmtRec {
    CStyledString separator = L"; ";
    std::int32_t citationOption = 0; // Only kept.
    bool useTwoDigitYear = false;
    TemplateMap templates;
    TemplateMap secondaryTemplates; // For "Author (Year)".
    AuthFmt authors;
    // For "Author (Year)", in place of `beforeLast` of the first and the second set of separators.
    CStyledString inTextBetweenTwo;
    CStyledString inTextBeforeLast;
    StyleSortRec sort;
    RangeRec numberRanges;
    GroupedRefsRec groupedRefs;
    AuthListAbb subsequentAbbreviation; // For a work that has been cited before.
    AbbreviatedCitations abbreviatedCitations = AbbreviatedCitations::Off;
    bool overrideSeparator = false;
    CStyledString abbreviatedSeparator = L", ";
    // Surnames alone, but for first authors who share theirs.
    Switchable<InitialsFormat> primaryAuthorsInitials;
    // What may be added to citations that would read the same.
    Switchable<AmbiguityLetter> ambiguityLetter;
    Switchable<InitialsFormat> ambiguityInitials;
    bool ambiguityExpandAuthors = false;
    Switchable<AmbiguityTitle> ambiguityTitle;

    bool operator==(const CitFmtRec&) const = default;
};

struct ShortformFmtRec {
    AuthFmt authors;
    AuthFmt editors;
    bool excludeTitle = false;
    TemplateMap templates;

    bool operator==(const ShortformFmtRec&) const = default;
};

struct RepeatRefsRec {
    bool useShortForm = false;
    bool shortFormFlag = false; // Short forms that are derived keep the title.
    ShortformFmtRec shortForm;
    RepeatedReference repeatedReferenceFormat = RepeatedReference::Replace;
    CStyledString repeatedReferenceText = L"Ibid.";
    Groups repeatedReferenceGroups;
    RepeatedSource repeatedSourceFormat = RepeatedSource::Replace;
    CStyledString repeatedSourceText = L"Ibid.";
    bool extraFlag1 = false; // These four are only kept.
    CStyledString extraText1;
    bool extraFlag2 = false;
    CStyledString extraText2;

    bool operator==(const RepeatRefsRec&) const = default;
};

struct FootFmtRec {
    bool includeReferences = true;
    FootnoteFormat footnoteFormat = FootnoteFormat::AsInText;
    TitleCapitalization titleCapitalization = TitleCapitalization::AsTyped;
    CStyledString separator;
    AuthFmt authors;
    AuthFmt editors;
    TemplateMap templates;
    Groups prefixGroups; // These two are only kept.
    Groups suffixGroups;
    RepeatRefsRec repeated;
    FieldSubstitutions substitutions;

    bool operator==(const FootFmtRec&) const = default;
};

struct JournalAbbRec {
    JournalFormat format = JournalFormat::AsTyped;
    bool stripPeriods = false;
    bool articlesOnly = false;

    bool operator==(const JournalAbbRec&) const = default;
};

struct AnonRec {
    AnonymousFormat authorFormat = AnonymousFormat::Blank;
    CStyledString titleText = L"Anonymous";

    bool operator==(const AnonRec&) const = default;
};

// Forms of fields that the guides prescribe. Files of earlier versions have none of them, and such a style
// prints these fields as they are typed.
struct FieldFormsRec {
    CStyledString noDateText; // For the year of a work that has none, such as "n.d."; empty prints nothing.
    DateFormat dateFormat = DateFormat::AsTyped;
    bool enDashRanges = false;    // 123–125
    bool chicagoRanges = false;   // 101–8, 321–28, 1496–1504, 100–104, in place of the abbreviation of pages.
    bool ordinalEditions = false; // An edition typed as a number, "2", is the "2nd".
    // A title that stands for the authors keeps the quotation marks or the italics that its type's template
    // gives the title. Citations give the short title in headline case, in double quotation marks where the
    // bibliography leaves the title plain: ("Open Data in Lakes," 2018).
    bool dressedAnonymousTitles = false;
    // Headline case leaves every preposition small, whatever its length: "Walking across the Ice".
    bool chicagoHeadlines = false;

    bool operator==(const FieldFormsRec&) const = default;
};

struct CWindowRect {
    std::array<std::int32_t, 4> edges{};

    bool operator==(const CWindowRect&) const = default;
};

// How the add-in lays out figures and tables.
struct ImageFmtRec {
    FigurePlacement figurePlacement = FigurePlacement::InText;
    FigurePlacement tablePlacement = FigurePlacement::InText;
    CaptionPlacement figureCaption = CaptionPlacement::Below;
    CaptionPlacement tableCaption = CaptionPlacement::Above;
    bool figureSeparateLines = false;
    bool tableSeparateLines = false;
    bool periodAfterLabel = true;
    bool periodAfterCaption = false;
    std::int16_t separationBetween = 2; // In lines.
    std::int16_t separationFromText = 2;
    bool pageBreak = false;

    bool operator==(const ImageFmtRec&) const = default;
};

struct SectionFmtRec {
    SectionFormatting sectionFormatting = SectionFormatting::OneList;
    bool asIfBothButNot = false; // With a list for each section, numbers run through the whole document.

    bool operator==(const SectionFmtRec&) const = default;
};

struct BibStyleRec {
    BibStyleInfoRec info;
    BibFmtRec bibliography;
    CitFmtRec citation;
    FootFmtRec footnote;
    PunctuationLanguage punctuationLanguage = PunctuationLanguage::InsideQuotes;
    PageNumberFormat pageNumberFormat = PageNumberFormat::AsTyped;
    JournalAbbRec journalNames;
    AnonRec anonymous;
    CWindowRect windowRect; // Only kept.
    ImageFmtRec figures;
    SectionFmtRec sections;
    FieldFormsRec fieldForms;

    bool operator==(const BibStyleRec&) const = default;
};

} // namespace Orvane
