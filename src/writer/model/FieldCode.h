#pragma once

#include "wordapi/Constants.h"

#include <optional>
#include <string>
#include <vector>

namespace Writer {

// A field's code taken apart: a keyword, then arguments and switches such as \l "name".
class FieldCode {
public:
    explicit FieldCode(std::wstring_view code);

    // Only the beginning of a code is needed for these.
    static std::wstring keywordOf(std::wstring_view code);
    static Word::FieldType typeOf(std::wstring_view code);
    // " KEYWORD text ".
    static std::wstring compose(Word::FieldType type, std::wstring_view text);
    static std::wstring quoted(std::wstring_view text);

    // What stands between the keyword and the first switch; empty when there is no such argument.
    std::wstring argument(std::size_t index = 0) const;
    // The word after the switch, empty if it has none; nothing when the switch isn't there.
    std::optional<std::wstring> option(wchar_t letter) const;
    bool hasAnyOption(std::wstring_view letters) const;

private:
    struct Token {
        std::wstring text;
        bool isSwitch = false;
    };

    std::vector<Token> m_tokens;
};

} // namespace Writer
