#pragma once

#include "services/FieldID.h"
#include "services/ReferenceTypeID.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// What a filter says about the text after a tag: the fields that it goes into and the literal text between
// them. Fields are held by id, so a template still holds when the user has renamed one.
struct FieldTemplate {
    // Text between two of these is literal even where it is the name of a field.
    static constexpr char kQuote = '`';

    struct Piece {
        std::optional<Field> field; // Field::None for text that is ignored; nothing for a literal.
        std::string literal = {};   // As it was typed, with its quotes.
    };

    std::vector<Piece> pieces;

    // The text in the editor has the names that the type, or else Generic, now gives the fields.
    static FieldTemplate Parse(std::string_view text, RefType type, std::string_view subfieldDelimiter);
    std::string text(RefType type) const;

    void addLiteral(std::string_view literal);
};

} // namespace Engine
