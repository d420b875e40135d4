/*
 * Turns the selected terms into headings and formatted references, in steps. The constructor picks
 * and sorts the terms, Reset works out the number that each term's references start from, and
 * DoNext moves a cursor over the terms and passes the range to WriteTerms. Because the numbers are
 * fixed in advance, WriteTerms can write a range by itself with the numbers it has in the whole,
 * without touching the cursor.
 */
#include "desktop/terms/subject/IncrementalSubjectBibliography.h"

#include "bibstyle/StyleFile.h"
#include "desktop/terms/subject/CIStreamFacilitator.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"

#include <cwctype>

IncrementalSubjectBibliography::IncrementalSubjectBibliography(SubjectBibController& controller)
    : m_controller(controller)
{
    // These point at the controller's own terms, so that list must not be gathered or sorted anew
    // while this object lives.
    for (const termCriteria& term : controller.terms()) {
        if (term.selected)
            m_terms.push_back(&term);
    }
    // Terms with as many references come in the order of their keys.
    termCriteria::Sort(m_terms, controller.settings.termsNumeric, controller.settings.termsAscending);
    Reset();
}

IncrementalSubjectBibliography::~IncrementalSubjectBibliography() = default;

CPath IncrementalSubjectBibliography::TemporaryStylePath()
{
    return CPath(Platform::Folders::applicationData()) / "QMSubjectBibStyle.qms";
}

void IncrementalSubjectBibliography::Reset()
{
    m_cursor = 0;
    const auto& settings = m_controller.settings;
    // Starting at 10, terms of 3, 2 and 4 references begin at 10, 13 and 15, or all at 10 with
    // recycled numbering. With useNumbers off the count starts at 1.
    std::int64_t number = settings.useNumbers ? settings.startingNumber : 1;
    m_firstNumbers.clear();
    m_firstNumbers.reserve(m_terms.size());
    for (const termCriteria* term : m_terms) {
        m_firstNumbers.push_back(number);
        if (!settings.recycleNumbering)
            number += term->recordCount();
    }
}

bool IncrementalSubjectBibliography::DoNext(CIStreamFacilitator& facilitator)
{
    // A step ends with the term that brings its references to this many, so that one call to the formatter
    // serves many terms and the caller still hears from it often.
    constexpr int kReferencesPerStep = 200;
    if (m_cursor >= m_terms.size())
        return false;
    const std::size_t first = m_cursor;
    // A term is never split. With 150, 60 and 10 references the step takes the first two, 210 in
    // all, and leaves the third for the next call.
    for (int references = 0; m_cursor < m_terms.size() && references < kReferencesPerStep; ++m_cursor)
        references += m_terms[m_cursor]->recordCount();
    WriteTerms(first, m_cursor, facilitator);
    return true;
}

void IncrementalSubjectBibliography::WriteTerms(std::size_t first, std::size_t last,
                                                CIStreamFacilitator& facilitator)
{
    last = std::min(last, m_terms.size());
    if (first >= last)
        return;
    // Saved once and kept through Reset, so later steps and runs of this object use the same file.
    if (m_stylePath.empty())
        SaveStyle();
    if (first == 0)
        facilitator.Init(m_controller.settings.title);
    else
        facilitator.BeginBody();
    // An index into the lists below is also one into this span: with first at 40, index 2 is
    // m_terms[42].
    const auto step = std::span(m_terms).subspan(first, last - first);
    if (m_controller.settings.termsOnly) {
        for (const termCriteria* term : step)
            BeginTerm(*term, facilitator);
        return;
    }
    std::vector<OVServices::IFormatRecordListService::ListToFormat> lists;
    for (std::size_t i = first; i < last; ++i)
        lists.push_back({m_terms[i]->records, static_cast<int>(m_firstNumbers[i])});
    // With repeating terms, each reference of a term comes after the term's heading.
    facilitator.WriteRecLists(
        lists, m_stylePath, [&](int index) { BeginTerm(*step[index], facilitator); },
        m_controller.settings.repeatingTerms);
}

void IncrementalSubjectBibliography::SaveStyle()
{
    // The references are formatted from a file, so the setup dialog's layout goes into one.
    const CPath path = TemporaryStylePath();
    FailOnError(Orvane::StyleUtils::SaveStyle(path, m_controller.outputStyle()));
    // Set after the save has succeeded, so a failed one is tried again at the next write.
    m_stylePath = path.wide();
}

void IncrementalSubjectBibliography::BeginTerm(const termCriteria& term,
                                               CIStreamFacilitator& facilitator) const
{
    const auto& settings = m_controller.settings;
    const auto faces = [](bool bold, bool italic, bool underline) {
        return static_cast<std::uint16_t>((bold ? Face::Bold : 0) | (italic ? Face::Italic : 0) |
                                          (underline ? Face::Underline : 0));
    };
    const std::uint16_t termFaces = faces(settings.termsBold, settings.termsItalic, settings.termsUnderline);
    std::wstring text = Common::UTF8ToWide(term.displayText);
    if (settings.termsUpperCase) {
        // Converted one character at a time, so a letter whose capital is two letters, such as the
        // German sharp s, can't expand.
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    // With counts and record numbers on the same line, a term Whales with records 4 and 9 becomes
    // the prefix, Whales, a tab, (2), a tab, "4, 9" and the suffix; without recsSameLine a return
    // replaces the second tab.
    std::vector<CIStreamFacilitator::Piece> heading = {
        {SubjectBibController::ParseFormatSymbolics(settings.termsPrefix), termFaces}, {text, termFaces}};
    if (settings.termCounts) {
        heading.push_back({L"\t"});
        heading.push_back({L"(" + std::to_wstring(term.recordCount()) + L")",
                           faces(settings.countsBold, settings.countsItalic, settings.countsUnderline)});
    }
    if (settings.listOfRecords) {
        std::wstring numbers;
        for (const RecordId& id : term.records)
            numbers += (numbers.empty() ? L"" : L", ") + std::to_wstring(id.number);
        heading.push_back({settings.recsSameLine ? L"\t" : L"\r"});
        heading.push_back(
            {numbers, faces(settings.recIDsBold, settings.recIDsItalic, settings.recIDsUnderline)});
    }
    heading.push_back({SubjectBibController::ParseFormatSymbolics(settings.termsSuffix), termFaces});
    facilitator.WriteStyledText(heading);
}
