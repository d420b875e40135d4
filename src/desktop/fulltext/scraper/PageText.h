#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A downloaded page as the rules search it: its bytes, the same in small letters (A to Z only) at the same
// positions, and the character set in which to read what is copied out of it.
class PageText {
public:
    PageText() = default;
    // `charset` as the reply named it; empty to look in the page, and for Windows-1252 when it names none.
    PageText(std::string raw, std::string_view charset);

    const std::string& text() const { return m_text; }
    const std::string& raw() const { return m_raw; }
    const std::string& charset() const { return m_charset; }
    bool empty() const { return m_raw.empty(); }

    // Bytes of the page as text.
    std::wstring decode(std::string_view bytes) const;
    std::wstring decode(size_t from, size_t length) const
    {
        return decode(std::string_view(m_raw).substr(from, length));
    }

    // The page's own base address when `find` gives one, else `base`; looked for once for each page.
    std::wstring baseAddress(const std::wstring& base, const std::function<bool(std::wstring&)>& find) const;

    // The "<" after which no ">" comes before the next "<" (or the end), in order: the starts of tags that
    // hold a "<" in their attributes, and strays. Found once for each page.
    const std::vector<uint32_t>& unclosedTagStarts() const;
    // Where each occurrence of a text begins in the small letters, in order; found once for each page and
    // text, for searches that go back and forth. None once the page's searching is spent.
    const std::vector<uint32_t>& occurrences(const std::string& needle) const;

    // What the rules may spend on searching a page, all their signatures together, counted in bytes read:
    // a few dozen readings of it, and for each element that a rule tests about as much as a search of its
    // tag's occurrences costs. Rules of thousands of signatures or tags would otherwise hold the window for
    // minutes over a large page. Searching takes its share first, and finds nothing once it is spent.
    static constexpr size_t kReadings = 64;
    static constexpr size_t kLeastSearching = size_t(64) << 20;
    static constexpr size_t kTestCost = 64;
    bool spend(size_t bytes) const;
    bool spent() const { return m_searching == 0; }

private:
    std::string m_raw;
    std::string m_text;
    std::string m_charset;
    mutable std::optional<std::wstring> m_ownBase; // Empty when the page has none.
    mutable std::optional<std::vector<uint32_t>> m_unclosed;
    mutable std::map<std::string, std::vector<uint32_t>, std::less<>> m_occurrences;
    mutable size_t m_searching = kLeastSearching;
};
