#pragma once

#include "bibstyle/StyleCodes.h"
#include "foundation/text/CStyledString.h"

namespace Engine {

// Puts one citation or entry together from fields and a template's literal text, and keeps the punctuation
// between them right: no doubled full stop, nothing left over from a field that is missing, and commas on
// the proper side of closing quotation marks. Nothing is taken from what a field holds.
class EntryWriter {
public:
    explicit EntryWriter(Orvane::PunctuationLanguage language) : m_language(language) {}

    // Its own styles are laid over `style`; italics within italics turn upright, and quotation marks within
    // quotation marks alternate.
    void field(const CStyledString& text, const TextStyle& style = {});
    void literal(const CStyledString& text);
    // For a group that is left out. Only brackets whose partners lie in other groups remain of it.
    void omit(const CStyledString& prefix, const CStyledString& suffix);

    // What has been written stays as it is, and separators that would follow it at once are dropped.
    void beginTemplate();
    // Takes back the separators and spaces that nothing follows.
    void endTemplate();
    // Takes back a full stop at the end, unless a field or an abbreviation brought it. True when it did.
    bool takeFinalStop();
    CStyledString finish();

private:
    struct Character {
        wchar_t code = 0;
        TextStyle style;
        bool closesQuotation = false;
    };

    void put(wchar_t code, const TextStyle& style);
    // True when the character has been dealt with.
    bool putAfterGap(wchar_t code, const TextStyle& style);
    void putStopOrComma(wchar_t code, const TextStyle& style);
    void putQuotationMark(wchar_t code, const TextStyle& style);

    // The character so far before the tail's index, in the tail or the text written; 0 before the start.
    wchar_t characterBefore(std::size_t tailIndex, std::size_t distance = 1) const;
    wchar_t last() const { return characterBefore(m_tail.size()); }
    std::size_t beforeClosingQuotes(std::size_t tailIndex) const;
    // Of a comma at the index beside the closing marks of a quoted title: a question takes none after it
    // where the comma goes inside the marks, and a full stop that ends the title gives way to it, as in
    // “Lakes?” “Ice on Lakes,” and ‘Ice on Lakes’, which a title typed "Ice on lakes." gives.
    bool keepsCommaAfter(std::size_t tailIndex);
    bool endsAbbreviation(std::size_t tailIndex) const;
    // Whether the full stop before the index ends a word of its own, not an abbreviation.
    bool endsSentence(std::size_t tailIndex) const;
    void eraseBefore(std::size_t tailIndex);
    bool endsInWeakSeparator() const;
    bool atStart() const;
    void trimTail(std::wstring_view characters);
    void trimSeparators();
    // A comma, semicolon or colon that ends the tail, before its spaces and closing quotation marks.
    void takeBackWeakSeparator();
    void flushTail();

    Orvane::PunctuationLanguage m_language;
    CStyledString m_text;
    std::vector<Character> m_tail; // The literal text since the last field, which may still change.
    int m_templateStart = 0;
    bool m_inGap = false; // A group was left out, and only punctuation has come since.
    bool m_inStraightQuotes = false;
};

// The closing partner of "(", "[" or "{"; otherwise 0.
wchar_t ClosingBracketOf(wchar_t character);
bool IsClosingBracket(wchar_t character);

} // namespace Engine
