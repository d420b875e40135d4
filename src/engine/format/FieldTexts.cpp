/*
 * Turns a work's stored fields into the text that a style prints. FieldTexts::of maps a local
 * field number to a field and hands it to the method for its kind, or joins its lines with tidied
 * when it needs nothing more. Most of these methods start from tidied, change the plain text as
 * the style asks and put character styles back on the result. The year, title, anonymous and
 * citedPages methods can also be called directly, for texts that depend on more than the field,
 * such as a preference for the short title.
 */
#include "engine/format/FieldTexts.h"

#include "engine/format/Dates.h"
#include "engine/format/NameList.h"
#include "engine/format/PageRange.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"

using namespace Orvane;

namespace Engine {
namespace {

bool isDigit(wchar_t character)
{
    return character >= L'0' && character <= L'9';
}

// Only used when a field has several lines. Long notes keep them as paragraphs, lists are joined
// by semicolons, and the rest runs on as one line.
std::wstring_view lineSeparatorOf(Field field)
{
    switch (field) {
    case Field::Abstract:
    case Field::Notes:
    case Field::ResearchNotes: return L"\r";
    case Field::Keywords:
    case Field::Url:
    case Field::FileAttachments:
    case Field::AuthorAddress: return L"; ";
    default: return L" ";
    }
}

// The types whose Edition field holds something else: a version, a session, a date.
constexpr RefType kNoEditions[] = {RefType::Bill,
                                   RefType::ChartOrTable,
                                   RefType::Dataset,
                                   RefType::ElectronicArticle,
                                   RefType::Equation,
                                   RefType::Figure,
                                   RefType::Film,
                                   RefType::Hearing,
                                   RefType::JournalArticle,
                                   RefType::OnlineDatabase,
                                   RefType::Preprint,
                                   RefType::Software,
                                   RefType::Standard,
                                   RefType::Statute,
                                   RefType::UnpublishedWork,
                                   RefType::WebPage};

// "1st", "2nd", "3rd", "11th", "22nd".
std::wstring ordinal(std::wstring_view number)
{
    // The text must be a number that fits an int; edition passes one to three digits.
    const int value = std::stoi(std::wstring(number));
    const int last = value % 10;
    // The tens digit decides first: 112 gives 12 and then 1, so "112th", while 122 gives 2 and
    // falls through to "122nd".
    const bool teen = value % 100 / 10 == 1;
    return std::wstring(number) + (teen || last == 0 || last > 3 ? L"th"
                                   : last == 1                   ? L"st"
                                   : last == 2                   ? L"nd"
                                                                 : L"rd");
}

// Without white space around its lines, which are joined as suits the field.
CStyledString tidied(const Work& work, Field field)
{
    const CStyledString& text = work.field(field);
    CStyledPieces lines(text);
    CStyledString result;
    for (const std::wstring_view line : Common::NonEmptyLines(text.text())) {
        // A line as long as the whole text is the text, so there is nothing to trim or join.
        if (line.size() == text.text().size())
            return text;
        if (!result.empty())
            result += lineSeparatorOf(field);
        // The lines are views into the text, so the distance between the pointers is the offset
        // that brings the styles along.
        result +=
            lines.Mid(static_cast<int>(line.data() - text.text().data()), static_cast<int>(line.size()));
    }
    return result;
}

// A work has one DOI, the first that the record was given: two behind one "https://doi.org/" lead nowhere.
CStyledString firstLine(const Work& work, Field field)
{
    const CStyledString& text = work.field(field);
    const auto lines = Common::NonEmptyLines(text.text());
    // An empty or blank field has no lines, and front needs one.
    if (lines.empty())
        return {};
    const std::wstring_view line = lines.front();
    return text.Mid(static_cast<int>(line.data() - text.text().data()), static_cast<int>(line.size()));
}

bool isGreek(wchar_t character)
{
    // A range of code points, which leaves out accented letters after ω such as ό. wordsToKeep
    // asks only about first letters and whether Greek makes up more than half.
    return character >= L'Α' && character <= L'ω';
}

// The words whose case carries meaning: "NASA", "McDonald", "p53", the "β" of "β-catenin" and, in italics,
// "E. coli".
std::vector<TextOffsets> wordsToKeep(const CStyledString& title)
{
    const std::wstring_view text = title.text();
    std::vector<TextOffsets> words;
    // In a title all in capitals they say nothing about single words, so none is kept.
    if (std::ranges::none_of(text, IsLower))
        return words;
    const auto isItalic = [](const CStyleRunElement& run) { return (run.style.face & Face::Italic) != 0; };
    // Italics mark a word only when the rest isn't italic too.
    const bool allItalic = std::ranges::all_of(title.runs(), isItalic);
    // Within a mostly Greek title a Greek first letter is nothing special, and its words may
    // change case like others.
    const bool inGreek = std::ranges::count_if(text, isGreek) * 2 > std::ssize(text);
    for (auto word = NextWordOffset(text, 0, true); word; word = NextWordOffset(text, word->end, true)) {
        // The first character is left out, as a capital there is just what the change of case
        // decides: "Lakes" isn't kept for its "L", but "McDonald" is for its "D".
        const std::wstring_view rest = text.substr(word->start + 1, word->end - word->start - 1);
        if (std::ranges::any_of(rest, IsUpper) || std::ranges::any_of(rest, isDigit) ||
            (!inGreek && isGreek(text[word->start])) ||
            (!allItalic && title.styleAt(static_cast<int>(word->start)).face & Face::Italic))
            words.push_back(*word);
    }
    return words;
}

} // namespace

CStyledString YearOf(const Work& work, bool twoDigits)
{
    CStyledString year = tidied(work, Field::Year);
    // Only a plain four-digit year is cut: "1998" gives "98", while "1998-99" and "in press" stay
    // whole.
    if (twoDigits && year.length() == 4 && std::ranges::all_of(year.text(), isDigit))
        year = year.Right(2);
    // After a digit the letter follows at once, as in "2001a". The check for an empty year also
    // protects the call of back.
    if (!work.yearLetter().empty() && !year.empty() && !isDigit(year.text().back()))
        year += L'-'; // "in press-a"
    return year += work.yearLetter();
}

CStyledString FieldTexts::of(const Work& work, int fieldId, const TemplateSettings& settings) const
{
    // The number isn't a field of the record, so it is answered before the mapping.
    if (fieldId == LocalField::BibliographyNumber)
        return work.listed ? std::to_wstring(work.number) : L"";
    const Field field = MapField::QMtoGlobal(fieldId);
    switch (field) {
    case Field::None: return {};
    case Field::ReferenceType: return m_context.typeName ? m_context.typeName(work.type()) : L"";
    // The authors come already parsed with the work; the names of other fields are parsed below,
    // each time they are asked for.
    case Field::Author: return NameListFormat{settings.authors}.print(work.field(field), work.authors());
    case Field::Year: return year(work);
    case Field::Title:
    case Field::ShortTitle: return titleField(work, field, settings.titleCapitalization);
    case Field::SecondaryTitle: return secondaryTitle(work, settings.titleCapitalization);
    case Field::Pages: return pages(work);
    case Field::Edition: return edition(work);
    case Field::Date:
    case Field::AccessDate: return date(work, field);
    case Field::Doi: return firstLine(work, field);
    default: break;
    }
    if (!IsAuthorField(field))
        return tidied(work, field);
    // Translated authors are printed like authors, and the names of all remaining author fields
    // like editors.
    const AuthFmt& format = field == Field::TranslatedAuthor ? settings.authors : settings.editors;
    return NameListFormat{format}.print(work.field(field), ParseNames(work.field(field)));
}

CStyledString FieldTexts::year(const Work& work, bool twoDigits) const
{
    const CStyledString& noDate = m_style.fieldForms.noDateText;
    // A year of nothing but white space counts as missing. Without a text for that case, YearOf
    // returns the letter alone, or nothing.
    if (noDate.empty() || !Common::Trim(work.field(Field::Year).text()).empty())
        return YearOf(work, twoDigits);
    return work.yearLetter().empty() ? noDate : noDate + (L'-' + work.yearLetter()); // "n.d.-a"
}

CStyledString FieldTexts::title(const Work& work, bool preferShort, TitleCapitalization capitalization) const
{
    // A blank short title falls back to the full one.
    const bool useShort = preferShort && !Common::Trim(work.field(Field::ShortTitle).text()).empty();
    return titleField(work, useShort ? Field::ShortTitle : Field::Title, capitalization);
}

CStyledString FieldTexts::anonymous(const Work& work, TitleCapitalization capitalization) const
{
    switch (m_style.anonymous.authorFormat) {
    // Unlike ShortElseFullTitle, this gives an empty text when the work has no short title.
    case AnonymousFormat::ShortTitle: return titleField(work, Field::ShortTitle, capitalization);
    case AnonymousFormat::FullTitle: return title(work, false, capitalization);
    case AnonymousFormat::ShortElseFullTitle: return title(work, true, capitalization);
    case AnonymousFormat::Text: return m_style.anonymous.titleText;
    default: return {};
    }
}

bool FieldTexts::titleStandsForAuthors(const Work& work) const
{
    const AnonymousFormat format = m_style.anonymous.authorFormat;
    // A fixed text isn't a title, so it is excluded along with Blank.
    return work.authors().empty() && format != AnonymousFormat::Blank && format != AnonymousFormat::Text;
}

std::wstring FieldTexts::citedPages(std::wstring_view pages) const
{
    // The end of a cited passage is never dropped.
    const PageNumberFormat format = m_style.pageNumberFormat;
    // A label typed before them stays as typed, and is left out of the range: "p.12-15", not "p.12-p.15".
    const std::wstring_view typed = Common::Trim(pages);
    // The length of the label: what is before it is copied, and only the rest is formatted as a
    // range.
    const std::size_t label = TypedPageLabel(typed);
    return std::wstring(typed.substr(0, label)) +
           FormatPages(typed.substr(label),
                       format == PageNumberFormat::FirstPage ? PageNumberFormat::AsTyped : format,
                       m_style.fieldForms);
}

CStyledString FieldTexts::titleField(const Work& work, Field field, TitleCapitalization capitalization) const
{
    const CStyledString typed = tidied(work, field);
    if (capitalization == TitleCapitalization::AsTyped)
        return typed;
    CStyledString changed = typed;
    // The case is changed throughout, and then the words to keep are copied back from the typed
    // title: if "NASA" became "Nasa", its four characters are overwritten. Offsets and runs are
    // those of the typed title, so the change must leave every character in its place.
    SetCase(changed,
            capitalization == TitleCapitalization::Headline ? TextCases::Headline : TextCases::Sentence,
            m_context.changeCaseWords,
            m_style.fieldForms.chicagoHeadlines ? ChicagoHeadlineStopWords() : DefaultHeadlineStopWords());
    std::wstring text = changed.text();
    for (const auto& [start, end] : wordsToKeep(typed))
        text.replace(start, end - start, typed.text(), start, end - start);
    return CStyledString::FromRuns(text, typed.runs());
}

CStyledString FieldTexts::secondaryTitle(const Work& work, TitleCapitalization capitalization) const
{
    // The order matters: the journal is looked up by its name with the full stops still in it, and
    // they are stripped from whatever name results.
    const JournalAbbRec& names = m_style.journalNames;
    // A book's title is written as titles are; a journal's name is a proper name.
    CStyledString name =
        titleField(work, Field::SecondaryTitle,
                   work.type() == RefType::BookSection ? capitalization : TitleCapitalization::AsTyped);
    if (name.empty() || (names.articlesOnly && work.type() != RefType::JournalArticle))
        return name;
    if (names.format != JournalFormat::AsTyped && m_context.journalName) {
        // An empty answer means that no listed name was found, and the typed one stays. A listed
        // name takes the style of the typed name's first character throughout.
        if (std::wstring listed = m_context.journalName(work.recordIndex, name.text(), names.format);
            !listed.empty())
            name = {std::move(listed), name.styleAt(0)};
    }
    // The search resumes where the stop was, since the text after it may have moved up.
    // "J.Biol.Chem." becomes "J Biol.Chem.", then "J Biol Chem." and at last "J Biol Chem".
    for (std::size_t stop = 0;
         names.stripPeriods && (stop = name.text().find(L'.', stop)) != std::wstring::npos;) {
        // "J.Biol." keeps its words apart; "U.S.A." doesn't.
        const std::wstring_view rest = std::wstring_view(name.text()).substr(stop + 1);
        const bool beforeWord = rest.size() > 1 && IsUpper(rest[0]) && IsLower(rest[1]);
        name.Replace(static_cast<int>(stop), static_cast<int>(stop) + 1, beforeWord ? L" " : L"");
    }
    return name;
}

CStyledString FieldTexts::pages(const Work& work) const
{
    PageNumberFormat format = m_style.pageNumberFormat;
    // Settled here because FormatPages isn't told the type of the work.
    if (format == PageNumberFormat::FirstPageForJournals && work.type() == RefType::JournalArticle)
        format = PageNumberFormat::FirstPage;
    const CStyledString typed = tidied(work, Field::Pages);
    // A label that they came with is left out of the range, as that of cited pages is.
    const std::wstring_view text = typed.text();
    const std::size_t label = TypedPageLabel(text);
    std::wstring formatted =
        std::wstring(text.substr(0, label)) + FormatPages(text.substr(label), format, m_style.fieldForms);
    // Unchanged pages keep their styles run by run; changed ones can't be matched to the runs and
    // take the first character's style.
    return formatted == typed.text() ? typed : CStyledString(std::move(formatted), typed.styleAt(0));
}

CStyledString FieldTexts::edition(const Work& work) const
{
    CStyledString typed = tidied(work, Field::Edition);
    const std::wstring& text = typed.text();
    // Only a bare number from 1 to 999 becomes an ordinal: "2" gives "2nd", while "2nd", "Revised"
    // and "02" stay as typed. The test for an empty text has to come before front.
    if (!m_style.fieldForms.ordinalEditions || text.empty() || text.size() > 3 ||
        !std::ranges::all_of(text, isDigit) || text.front() == L'0' ||
        std::ranges::find(kNoEditions, work.type()) != std::end(kNoEditions))
        return typed;
    return {ordinal(text), typed.styleAt(0)};
}

CStyledString FieldTexts::date(const Work& work, Field field) const
{
    CStyledString typed = tidied(work, field);
    // The year of the Date field is the Year field's.
    const auto formatted = FormatDate(typed.text(), m_style.fieldForms.dateFormat, field != Field::Date);
    // A date that yields no formatted text is printed as typed, with its styles.
    return formatted ? CStyledString(*formatted, typed.styleAt(0)) : typed;
}

} // namespace Engine
