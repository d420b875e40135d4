#pragma once

#include <memory>
#include <string>
#include <string_view>

struct UCollator;

// Orders text as readers of a language expect. Composition and character width never count; accents and
// punctuation do. One collator may be used by several threads at once.
class Collator {
public:
    enum class Case { Respect, Ignore };
    enum class Digits { AsText, AsNumbers }; // As numbers, "9" comes before "10".

    // `locale` is an id such as "sv_SE"; an empty or unknown one gives the system's collation.
    explicit Collator(std::string_view locale = {}, Case letterCase = Case::Ignore,
                      Digits digits = Digits::AsText);
    static const Collator& Default(Case letterCase = Case::Ignore);

    // Negative when `a` comes first, 0 when they are equivalent.
    int compare(std::wstring_view a, std::wstring_view b) const;
    int compare(std::string_view utf8A, std::string_view utf8B) const;
    // Bytes, none of them zero, that compare as the texts do: for sorting many.
    std::string sortKey(std::wstring_view text) const;
    std::string sortKey(std::string_view utf8) const;
    // The same added to `key`, for making many without a string for each.
    void appendSortKey(std::string_view utf8, std::string& key) const;
    // The first `limit` bytes of sortKey, or all of it when that is shorter. Long texts cost far less.
    std::string sortKeyStart(std::wstring_view text, std::size_t limit) const;
    // The same added to `key`, for making many without a string for each.
    void appendSortKeyStart(std::wstring_view text, std::size_t limit, std::string& key) const;

private:
    class AsciiKeys;
    struct AsciiKeysOnce;

    // Null where the text is not keyed here.
    const AsciiKeys* asciiKeys() const;

    std::shared_ptr<UCollator> m_collator;
    // Keys of ASCII texts made without ICU, as ICU makes them; shared by collators set alike.
    std::shared_ptr<AsciiKeysOnce> m_ascii;
};

namespace Orvane {

// By the system's collation.
int CompareText(std::wstring_view a, std::wstring_view b, bool caseSensitive);

} // namespace Orvane
