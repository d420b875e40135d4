#pragma once

#include "engine/format/NameList.h"
#include "engine/format/TemplatePrinter.h"

namespace Engine {

// A citation template apart from its outer brackets, which a multiple citation prints only once.
struct CitationTemplate {
    CStyledString open;
    Orvane::Groups groups;
    CStyledString close;
    const Orvane::GroupRec* numberGroup() const;
};

// Prints one work as it is cited in the text.
class CitationPrinter {
public:
    struct Form {
        bool authorYear = false;
        bool citedBefore = false;
    };

    explicit CitationPrinter(const TemplatePrinter& templates) : m_templates(templates) {}

    const TemplatePrinter& templates() const { return m_templates; }
    const Orvane::BibStyleRec& style() const { return m_templates.style(); }
    const CitationTemplate& templateOf(const Work& work, bool authorYear) const;

    NameListFormat namesFormat(const Work& work, Form form) const;
    // The names or what stands for them, and the title where that tells the work from another.
    CStyledString authors(const Work& work, Form form) const;
    // Without the outer brackets.
    CStyledString print(const Work& work, Form form, FieldOverrides overrides = {}) const;
    // For a template of the bibliography or the footnotes that has the field "Citation".
    void addCitationField(FieldOverrides& overrides, const Orvane::Groups& groups, const Work& work) const;

private:
    CStyledString styledAsTitle(const Work& work, const CStyledString& title) const;
    // For a title that stands for the authors and isn't set in italics.
    std::optional<std::pair<wchar_t, wchar_t>> anonymousQuotationMarks(const Work& work) const;

    const TemplatePrinter& m_templates;
    mutable std::map<std::pair<RefType, bool>, CitationTemplate> m_splitTemplates;
};

// These add what the user typed around a citation, with a space where two words would meet.
std::wstring SpacedPrefix(const std::wstring& prefix);
std::wstring SpacedSuffix(const std::wstring& suffix);

} // namespace Engine
