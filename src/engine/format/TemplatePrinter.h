#pragma once

#include "engine/format/EntryWriter.h"
#include "engine/format/FieldTexts.h"

namespace Engine {

// Texts to print for some fields, by local number, in place of the work's own. An empty one omits the field.
using FieldOverrides = std::map<int, CStyledString>;

// Evaluates templates: each group prints its prefix, its field and its suffix, or nothing when the field is
// empty. In literal text "a^b" is a word's singular and plural, for one or several names or pages.
class TemplatePrinter {
public:
    TemplatePrinter(const Orvane::BibStyleRec& style, const FormatContext& context)
        : m_style(style), m_context(context), m_fields(style, context)
    {
    }

    const Orvane::BibStyleRec& style() const { return m_style; }
    const FormatContext& context() const { return m_context; }
    const FieldTexts& fields() const { return m_fields; }
    EntryWriter newWriter() const { return EntryWriter(m_style.punctuationLanguage); }
    TemplateSettings bibliographySettings() const;

    void print(EntryWriter& writer, const Orvane::Groups& groups, const Work& work,
               const TemplateSettings& settings, const FieldOverrides& overrides = {}) const;

private:
    const Orvane::BibStyleRec& m_style;
    const FormatContext& m_context;
    FieldTexts m_fields;
};

// The quotation marks that the group's literal text puts around its field.
std::optional<std::pair<wchar_t, wchar_t>> QuotationMarksAround(const Orvane::GroupRec& group);
// A copy of the group with the marks inside its own literal text.
Orvane::GroupRec QuotedGroup(Orvane::GroupRec group, std::pair<wchar_t, wchar_t> marks);

// Omits or replaces the authors, as `format` asks, when they are those of the work before.
void AbbreviateRepeatedAuthors(FieldOverrides& overrides, const Orvane::AuthFmt& format, const Work& work,
                               const Work* previous);

} // namespace Engine
