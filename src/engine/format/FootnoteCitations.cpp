/*
 * Prints footnote citations in the order they are passed, choosing for each a full, short,
 * pages-only or repeated form by what was cited before it. format takes the citations that stand
 * together: formOf picks templates, settings and overriding texts, print writes them, and remember
 * then records the work for the next one. That record is state shared by all calls, so the order
 * of calls decides the result.
 */
#include "engine/format/FootnoteCitations.h"

#include "bibstyle/DerivedSettings.h"
#include "bibstyle/GroupEditing.h"
#include "foundation/text/TextCase.h"

using namespace Orvane;

namespace Engine {
namespace {

// What describes the book or journal that a work is in.
constexpr Field kSourceFields[] = {
    Field::SecondaryAuthor, Field::TertiaryAuthor, Field::TertiaryTitle, Field::PlacePublished,
    Field::Publisher,       Field::Edition,        Field::Volume,        Field::NumberOfVolumes,
    Field::Number,          Field::Year,           Field::Date};

// A semicolon ends each surname, so that the names can't run together. Given names are ignored,
// which makes two different Smiths count as the same author. Works without authors share the empty
// key.
std::wstring surnamesOf(const Work& work)
{
    std::wstring surnames;
    for (const PersonName& name : work.authors())
        surnames.append(name.surname) += L';';
    return FoldCase(surnames);
}

CStyledString uncapitalized(CStyledString text)
{
    // "Ibid." becomes "ibid.", but a text whose second character isn't a lowercase letter, such as
    // an abbreviation in capitals, stays.
    if (text.length() > 1 && IsLower(text.text()[1]))
        text.Replace(0, 1, ToLower(text.text().substr(0, 1)));
    return text;
}

} // namespace

FootnoteCitations::FootnoteCitations(const CitationPrinter& printer, std::span<Work* const> works)
    : m_printer(printer),
      m_format(printer.style().footnote),
      m_separator(m_format.separator.empty() ? L"; " : m_format.separator),
      m_citedBefore(works.size())
{
    // Counted only when shortForm will ask. It looks the surnames up with at, which throws for
    // unknown ones, so these works have to include every work cited later.
    if (m_format.repeated.shortForm.excludeTitle) {
        for (const Work* work : works)
            ++m_worksByAuthors[surnamesOf(*work)];
    }
}

void FootnoteCitations::format(const MultipleCitation& multiple, std::vector<FormattedCitation>& results)
{
    const Citation& first = *multiple.front().citation;
    MultipleCitation shown = multiple;
    // Hidden citations are neither printed nor remembered, so they can't become what "Ibid."
    // refers to.
    std::erase_if(shown, [](const CitedWork& cited) { return cited.citation->hidden; });

    // A chapter or a file doesn't open with "Ibid."
    if (std::exchange(m_section, first.section) != first.section)
        m_previous.reset();

    CStyledString text;
    for (const CitedWork& cited : shown) {
        const bool beginsSentence =
            text.empty() && first.place == Citation::Place::StartOfNote && cited.citation->prefix.empty();
        // The form is chosen before remember runs, or each work would count as cited before and as
        // its own antecedent.
        const CStyledString item =
            print(cited, formOf(cited, antecedentIn(first.noteId), beginsSentence), &cited == &shown.back());
        remember(cited, first.noteId);
        if (!text.empty() && !item.empty())
            text += m_separator;
        // Taken after the separator was added, so the offset points at the citation itself. The
        // whole text goes to the first citation's result alone.
        results[cited.index].offset = text.length();
        results[cited.index].length = item.length();
        text += item;
    }
    results[multiple.front().index].text = std::move(text);
}

const CitedWork* FootnoteCitations::antecedentIn(int noteId) const
{
    // If note 3 cites two works, "Ibid." in note 4 could mean either, so there is no antecedent.
    // Within one note it is the citation just before.
    return m_previous && (noteId == m_previousNote || !m_noteCitesSeveralWorks) ? &*m_previous : nullptr;
}

void FootnoteCitations::remember(const CitedWork& cited, int noteId)
{
    // Worked out before m_previous is overwritten. The first citation of a note sets the flag to
    // false, and it stays true once a second work has appeared in the note.
    const bool sameNote = m_previous && noteId == m_previousNote;
    m_noteCitesSeveralWorks = sameNote && (m_noteCitesSeveralWorks || m_previous->work != cited.work);
    m_previous = cited;
    m_previousNote = noteId;
    m_citedBefore[cited.work->appearance] = true;
}

FootnoteCitations::Form FootnoteCitations::formOf(const CitedWork& cited, const CitedWork* antecedent,
                                                  bool beginsSentence) const
{
    const RepeatRefsRec& repeated = m_format.repeated;
    const Work& work = *cited.work;
    const bool sameWork = antecedent && antecedent->work == &work;
    if (sameWork && repeated.repeatedReferenceFormat == RepeatedReference::Replace)
        return repeatedForm(cited, *antecedent, beginsSentence);
    // New pages of the same work are all that has to be printed. With the same pages or none, this
    // falls through to the short form.
    if (sameWork && repeated.repeatedReferenceFormat == RepeatedReference::OmitRepeatedData &&
        !cited.citation->pages.empty() && cited.citation->pages != antecedent->citation->pages) {
        return pagesForm(work);
    }

    const bool shortens = repeated.useShortForm || (sameWork && repeated.repeatedReferenceFormat ==
                                                                    RepeatedReference::OmitRepeatedData);
    Form form = m_citedBefore[work.appearance] && shortens ? shortForm(work) : fullForm(work);
    // With another work just before, only what the two have in common can be replaced.
    if (antecedent && !sameWork) {
        replaceRepeatedSource(form, work, *antecedent->work);
        AbbreviateRepeatedAuthors(form.overrides, m_format.authors, work, antecedent->work);
    }
    return form;
}

FootnoteCitations::Form FootnoteCitations::fullForm(const Work& work) const
{
    if (m_format.footnoteFormat == FootnoteFormat::AsBibliography)
        return {TemplateFor(m_printer.style().bibliography.templates, work.type()),
                m_printer.templates().bibliographySettings()};
    return {TemplateFor(m_format.templates, work.type()),
            {m_format.authors, m_format.editors, m_format.titleCapitalization, &m_format.substitutions}};
}

FootnoteCitations::Form FootnoteCitations::shortForm(const Work& work) const
{
    const ShortformFmtRec& format = m_format.repeated.shortForm;
    const Form full = fullForm(work);
    const TitleCapitalization capitalization = full.settings.titleCapitalization;
    Form form{TemplateFor(format.templates, work.type()), {format.authors, format.editors, capitalization}};
    // A style without a short template for the type gets one derived from the full form.
    if (form.groups.empty())
        form.groups = MakeDefaultShortTemplate(full.groups, m_format.repeated.shortFormFlag);

    // The title stays where the authors alone wouldn't say which work is meant.
    const bool excluded =
        format.excludeTitle && !work.authors().empty() && m_worksByAuthors.at(surnamesOf(work)) == 1;
    const CStyledString title =
        excluded ? CStyledString() : m_printer.templates().fields().title(work, true, capitalization);
    // Both fields get the same text, whichever of them the template uses.
    form.overrides = {{LocalField::Title, title}, {LocalField::ShortTitle, title}};
    return form;
}

FootnoteCitations::Form FootnoteCitations::pagesForm(const Work& work) const
{
    Form form = fullForm(work);
    const GroupRec* pages = FindGroup(form.groups, LocalField::CitedPages);
    // The new list copies the prefix before it replaces the groups that the pointer looks into.
    form.groups = {
        {.fieldId = LocalField::CitedPages, .prefix = pages ? pages->prefix : L"", .suffix = L"."}};
    return form;
}

FootnoteCitations::Form FootnoteCitations::repeatedForm(const CitedWork& cited, const CitedWork& antecedent,
                                                        bool beginsSentence) const
{
    Form form = fullForm(*cited.work);
    form.settings.substitutions = nullptr;
    form.groups = m_format.repeated.repeatedReferenceGroups;
    if (form.groups.empty())
        form.groups = {{.prefix = m_format.repeated.repeatedReferenceText}};
    // groups[0] exists even without groups in the style, because the text above then makes one.
    if (!beginsSentence)
        form.groups[0].prefix = uncapitalized(form.groups[0].prefix);
    // The empty text is set here so that print, which adds the pages only where no entry exists,
    // leaves it: a second citation of page 12 doesn't repeat the 12.
    if (cited.citation->pages == antecedent.citation->pages)
        form.overrides[LocalField::CitedPages] = {};
    return form;
}

void FootnoteCitations::replaceRepeatedSource(Form& form, const Work& work, const Work& previous) const
{
    const RepeatRefsRec& repeated = m_format.repeated;
    const auto same = [&](Field field) {
        return EqualsIgnoringCase(work.field(field).text(), previous.field(field).text());
    };
    const auto source = std::ranges::find(form.groups, LocalField::SecondaryTitle, &GroupRec::fieldId);
    // An empty source title is no match, as two works without one have no source in common.
    if (repeated.repeatedSourceFormat == RepeatedSource::Normal || source == form.groups.end() ||
        work.field(Field::SecondaryTitle).empty() || !same(Field::SecondaryTitle))
        return;
    // The replacing text brings its own style and shouldn't inherit, say, the italics of a
    // journal's name.
    source->style = {};
    form.overrides[LocalField::SecondaryTitle] = repeated.repeatedSourceText;
    for (const Field field : kSourceFields) {
        if (repeated.repeatedSourceFormat == RepeatedSource::Replace && !work.field(field).empty() &&
            same(field))
            form.overrides[MapField::GlobaltoQM(field)] = {};
    }
}

CStyledString FootnoteCitations::print(const CitedWork& cited, Form form, bool isLast) const
{
    const Citation& citation = *cited.citation;
    const TemplatePrinter& templates = m_printer.templates();
    // Doesn't overwrite an entry that the form has already made for the pages.
    form.overrides.try_emplace(LocalField::CitedPages, templates.fields().citedPages(citation.pages));
    if (citation.excludeAuthor)
        form.overrides[LocalField::Author] = {};
    if (citation.excludeYear)
        form.overrides[LocalField::Year] = {};
    m_printer.addCitationField(form.overrides, form.groups, *cited.work);

    EntryWriter writer = templates.newWriter();
    // Written before beginTemplate, so the prefix stays as typed and separators that open the
    // template are dropped after it.
    writer.field(SpacedPrefix(citation.prefix));
    writer.beginTemplate();
    templates.print(writer, form.groups, *cited.work, form.settings, form.overrides);
    writer.omit({}, {}); // A form that was cut from a longer one may end in a separator.
    writer.endTemplate();
    // A separator that begins with a comma or semicolon carries the sentence on, so a stop before
    // it has to go.
    const bool endsHere = isLast || m_separator.text().find_first_of(L",;") != 0;
    const bool tookStop = (!endsHere || !citation.suffix.empty()) && writer.takeFinalStop();
    if (!citation.suffix.empty())
        writer.field(SpacedSuffix(citation.suffix));
    // The stop moves behind the suffix: "12." with "emphasis added" ends in "added." Written as
    // literal text, it isn't doubled when the suffix ends in one.
    if (tookStop && endsHere)
        writer.literal(L".");
    return writer.finish();
}

} // namespace Engine
