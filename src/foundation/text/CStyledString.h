#pragma once

#include "foundation/text/TextStyle.h"

#include <vector>

struct CStyleRunElement {
    int length = 0;
    TextStyle style;

    bool operator==(const CStyleRunElement&) const = default;
};

using CStyleRunArray = std::vector<CStyleRunElement>;

// Text with character styles: field contents, formatted citations, everything the output streams write.
// The runs always cover the text exactly, none is empty and no two neighbours have the same style, so
// strings that look the same are equal. Positions count code points; ranges are cut at the end of the text.
class CStyledString {
public:
    CStyledString() = default;
    CStyledString(const wchar_t* text) : CStyledString(std::wstring(text)) {}
    CStyledString(std::wstring text, const TextStyle& style = {});
    // For runs from a file: they are cut to the text, and text that they don't cover is plain.
    static CStyledString FromRuns(std::wstring_view text, const CStyleRunArray& runs);

    const std::wstring& text() const { return m_text; }
    const CStyleRunArray& runs() const { return m_runs; }
    int length() const { return static_cast<int>(m_text.size()); }
    bool empty() const { return m_text.empty(); }
    // Past the end, the style of the last character.
    TextStyle styleAt(int position) const;

    // Calls visit(std::wstring_view text, const TextStyle& style) for each run.
    template <class Visitor>
    void forEachRun(Visitor&& visit) const
    {
        std::size_t start = 0;
        for (const CStyleRunElement& run : m_runs) {
            visit(std::wstring_view(m_text).substr(start, run.length), run.style);
            start += run.length;
        }
    }

    void AddStyledText(std::wstring_view text, const TextStyle& style);
    // Plain text continues the last run.
    CStyledString& operator+=(wchar_t character) { return *this += std::wstring_view(&character, 1); }
    CStyledString& operator+=(const wchar_t* text) { return *this += std::wstring_view(text); }
    CStyledString& operator+=(const std::wstring& text) { return *this += std::wstring_view(text); }
    CStyledString& operator+=(std::wstring_view text);
    CStyledString& operator+=(const CStyledString& other);

    // New text takes the style of the first character that it replaces, or else of the one before it.
    void Replace(int start, int end, std::wstring_view text);
    void Insert(int position, std::wstring_view text) { Replace(position, position, text); }
    void Delete(int position, int count) { Replace(position, position + count, {}); }
    // Keeps the first `length` characters, in a time that grows with what goes.
    void Truncate(int length);

    CStyledString Left(int count) const { return Mid(0, count); }
    CStyledString Right(int count) const;
    CStyledString Mid(int start, int count) const;
    CStyledString Mid(int start) const { return Mid(start, length()); }

    bool operator==(const CStyledString&) const = default;

private:
    friend class CStyledPieces;

    std::wstring m_text;
    CStyleRunArray m_runs;
};

// Cuts pieces out of one text from front to back, as its lines, walking its runs once for all of them:
// Mid walks them from the first at every call, so a long text of many runs cut into many pieces would take
// a time that grows with the square of its length. The text must outlive this and not change meanwhile.
class CStyledPieces {
public:
    explicit CStyledPieces(const CStyledString& text) : m_text(text) {}

    // As CStyledString::Mid. A piece that starts before the last one's start walks from the first run again.
    CStyledString Mid(int start, int count);

private:
    const CStyledString& m_text;
    std::size_t m_run = 0; // The run that holds or follows m_runStart.
    int m_runStart = 0;
};

inline CStyledString operator+(CStyledString left, const CStyledString& right)
{
    left += right;
    return left;
}
