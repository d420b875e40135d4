#pragma once

#include "engine/import/files/FieldTemplate.h"

namespace Engine {

// A field template made ready to be matched with the text after a tag. Each field takes the text up to the
// next literal, and the whole text must be used.
//
// For MARC the template names subfields, as in "$aTitle$bTitle". They may come in any order and any number of
// times; only those whose part of the template has a literal must be there.
class LinePattern {
public:
    struct Capture {
        Field field;
        std::string_view text;
    };

    // Whether Year takes only a year, so that "12/05/2001" is left to another template.
    enum class Years : bool { AnyText, OnlyYears };

    // The delimiter is empty unless the records are MARC.
    LinePattern(const FieldTemplate& source, std::string_view subfieldDelimiter);

    // Adds to `captures`, unless it answers false.
    bool match(std::string_view text, Years years, std::vector<Capture>& captures) const;
    // The field that takes the whole text, if the template is no more than that.
    Field soleField() const;

private:
    struct Step {
        Field field;
        std::string until; // The literal after it; empty for the rest of the text.
    };

    struct Sequence {
        char code = 0; // Of the subfield; 0 for the whole text.
        std::string start;
        std::vector<Step> steps;

        void addLiteral(std::string_view literal);
        void trimEnds();
        bool hasLiteral() const;
        bool match(std::string_view text, Years years, std::vector<Capture>& captures) const;
    };

    void addLiteral(std::string_view literal, std::string_view subfieldDelimiter);
    bool matchSubfields(std::string_view data, Years years, std::vector<Capture>& captures) const;

    std::vector<Sequence> m_sequences{1};
};

} // namespace Engine
