#pragma once

#include "services/FieldID.h"
#include "services/IFilter.h"

#include <vector>

namespace Engine {

// Takes a list of names as a database wrote it, and gives them the form in which libraries keep names:
// "Last, First", or "Organization," with a closing comma.
class NameParser {
public:
    enum class Role { Author, Editor };

    struct Result {
        std::vector<std::string> names;
        std::vector<std::string> asides; // What stood in parentheses.
    };

    NameParser(const Quillmark::IFilter& filter, Role role);

    Result parse(std::string_view text) const;
    // None when asides are dropped.
    Field asideField() const { return m_asideField; }
    // Whether the separator is the custom text "\n", which stands for the end of a line or a semicolon.
    bool hasOneNameToALine() const;

private:
    using Texts = std::vector<std::wstring_view>;

    Texts split(std::wstring_view text) const;
    Texts splitByDetection(std::wstring_view text) const;
    Texts splitAtCommas(std::wstring_view text, bool isList) const;
    std::wstring invert(std::wstring_view name) const;
    std::wstring assemble(std::wstring_view surname, std::wstring_view given, std::wstring_view suffix) const;

    Quillmark::FilterChoice::NameOrder m_order;
    Quillmark::FilterChoice::FirstNames m_firstNames;
    std::wstring m_separator; // Both are empty when they are to be detected.
    std::wstring m_partSeparator;
    Field m_asideField = Field::None;
};

} // namespace Engine
