#pragma once

#include "services/ITermList.h"

namespace Engine {

// A term list apart from its terms, and the rules by which it reads fields.
struct ListDefinition {
    std::int64_t row = 0;
    std::string name;
    bool isJournalList = false;
    Quillmark::TermDelimiters delimiters;
    std::vector<Field> fields;

    bool operator==(const ListDefinition&) const = default;
    bool isAuthorList() const;
    bool appliesTo(RefType type) const;
    // What stands between the delimiters, white space included; views into the text.
    std::vector<std::string_view> split(std::string_view text) const;
};

// Not blank, not too long, and without tabs or line breaks.
bool IsValidTermText(std::string_view text, std::size_t maxLength = Quillmark::Term::kMaxLength);
// Equal for texts that differ only in case, or in accents typed as letters or as combining marks (as macOS
// exports them). The key of a beginning is the beginning of the key, unless the beginning ends between a
// letter and its combining accent.
std::string TermKey(std::string_view text);
void AppendTermKey(std::string& key, std::string_view text);
// The key that earlier versions made, which kept combining accents apart; libraries still hold such keys.
std::string UncomposedTermKey(std::string_view text);
// How many characters UTF-8 text has.
std::size_t CharacterCount(std::string_view text);

} // namespace Engine
