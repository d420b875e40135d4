#pragma once

#include "engine/format/CitationPrinter.h"
#include "engine/format/FormatResult.h"

namespace Engine {

// Formats the citations that stand in notes, in the order of the document: in full the first time, then in
// the short form, and as "Ibid." straight after the same work.
class FootnoteCitations {
public:
    FootnoteCitations(const CitationPrinter& printer, std::span<Work* const> works);

    void format(const MultipleCitation& multiple, std::vector<FormattedCitation>& results);

private:
    struct Form {
        Orvane::Groups groups;
        TemplateSettings settings;
        FieldOverrides overrides;
    };

    // The citation before, if "Ibid." would point to it and to nothing else.
    const CitedWork* antecedentIn(int noteId) const;
    void remember(const CitedWork& cited, int noteId);

    Form formOf(const CitedWork& cited, const CitedWork* antecedent, bool beginsSentence) const;
    Form fullForm(const Work& work) const;
    Form shortForm(const Work& work) const;
    Form pagesForm(const Work& work) const;
    Form repeatedForm(const CitedWork& cited, const CitedWork& antecedent, bool beginsSentence) const;
    void replaceRepeatedSource(Form& form, const Work& work, const Work& previous) const;
    CStyledString print(const CitedWork& cited, Form form, bool isLast) const;

    const CitationPrinter& m_printer;
    const Orvane::FootFmtRec& m_format;
    CStyledString m_separator;
    std::vector<bool> m_citedBefore;                        // By Work::appearance.
    std::unordered_map<std::wstring, int> m_worksByAuthors; // How many, by surnames.
    std::optional<CitedWork> m_previous;
    int m_previousNote = 0;
    int m_section = 0;
    bool m_noteCitesSeveralWorks = false;
};

} // namespace Engine
