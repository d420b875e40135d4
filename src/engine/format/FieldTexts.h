#pragma once

#include "engine/format/CitedWorks.h"

namespace Engine {

// What differs between the bibliography, the footnotes, their short forms and the citations in the text.
struct TemplateSettings {
    const Orvane::AuthFmt& authors;
    const Orvane::AuthFmt& editors;
    Orvane::TitleCapitalization titleCapitalization;
    const Orvane::FieldSubstitutions* substitutions = nullptr;
};

// The fields of works, as a style has them printed.
class FieldTexts {
public:
    FieldTexts(const Orvane::BibStyleRec& style, const FormatContext& context)
        : m_style(style), m_context(context)
    {
    }

    // By local number. Empty for what only a citation knows, such as the cited pages.
    CStyledString of(const Work& work, int fieldId, const TemplateSettings& settings) const;
    // The style's text for no date, when the work has none.
    CStyledString year(const Work& work, bool twoDigits = false) const;
    CStyledString title(const Work& work, bool preferShort, Orvane::TitleCapitalization capitalization) const;
    // What stands for the authors of a work that has none.
    CStyledString anonymous(const Work& work, Orvane::TitleCapitalization capitalization) const;
    bool titleStandsForAuthors(const Work& work) const;
    std::wstring citedPages(std::wstring_view pages) const;

private:
    CStyledString titleField(const Work& work, Field field, Orvane::TitleCapitalization capitalization) const;
    CStyledString secondaryTitle(const Work& work, Orvane::TitleCapitalization capitalization) const;
    CStyledString pages(const Work& work) const;
    CStyledString edition(const Work& work) const;
    CStyledString date(const Work& work, Field field) const;

    const Orvane::BibStyleRec& m_style;
    const FormatContext& m_context;
};

// With the letter that tells it from another work of the same authors.
CStyledString YearOf(const Work& work, bool twoDigits = false);

} // namespace Engine
