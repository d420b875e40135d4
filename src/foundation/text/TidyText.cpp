/*
 * The functions stand alone: stringByTidyingSpace and changeNtoR build their result anew in one
 * scan, while the two that remove characters edit the copy they were given.
 */
#include "foundation/text/TidyText.h"

#include "foundation/text/QtText.h"

#include <QChar>

std::wstring stringByTidyingSpace(std::wstring_view text)
{
    const auto isSpace = [](wchar_t c) { return QChar::isSpace(static_cast<char32_t>(c)); };
    const auto isBreak = [](wchar_t c) {
        return c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0x85 || c == 0x2028 ||
               c == 0x2029;
    };
    std::wstring tidied;
    tidied.reserve(text.size());
    // True only while the last character written belongs to a word, so leading space writes
    // nothing and tidied.back() below has a character to read.
    bool afterWord = false;
    for (const wchar_t c : text) {
        if (!isSpace(c)) {
            tidied += c;
            afterWord = true;
        } else if (afterWord) {
            // A word broken at a hyphen across lines is one word.
            if (tidied.back() == L'-' && isBreak(c))
                tidied.pop_back();
            else
                tidied += L' ';
            // The rest of the stretch is skipped: "co-\n op" becomes "coop", but "co- \nop"
            // becomes "co- op", as the break does not directly follow the hyphen.
            afterWord = false;
        }
    }
    if (!tidied.empty() && tidied.back() == L' ')
        tidied.pop_back();
    return tidied;
}

std::wstring stringByRemovingUnmapped(std::wstring text)
{
    constexpr wchar_t kFirstPrivatePlane = 0xF0000;
    std::erase_if(text, [](wchar_t c) {
        const auto category = QChar::category(static_cast<char32_t>(c));
        return c >= kFirstPrivatePlane || category == QChar::Other_PrivateUse ||
               category == QChar::Other_Surrogate;
    });
    return text;
}

std::wstring stringByRemovingControls(std::wstring text, bool oneLine)
{
    const auto breaksOrTab = [](wchar_t c) { return c == L'\t' || c == L'\r' || c == L'\n'; };
    std::erase_if(text, [&](wchar_t c) {
        constexpr wchar_t kDelete = 0x7F, kLastC1 = 0x9F;
        return (c < L' ' && !breaksOrTab(c)) || (c >= kDelete && c <= kLastC1);
    });
    // Each character becomes a blank of its own, so CR LF gives two.
    if (oneLine)
        std::ranges::replace_if(text, breaksOrTab, L' ');
    return text;
}

void changeNtoR(CStyledString& text)
{
    CStyledString changed;
    // Kept across runs, and as read rather than as written: a CR that ends one run still swallows
    // an LF that starts the next, while two LFs give two CRs.
    wchar_t previous = 0;
    text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        std::wstring piece;
        for (const wchar_t c : run) {
            if (c != L'\n' || previous != L'\r')
                piece += c == L'\n' ? L'\r' : c;
            previous = c;
        }
        changed.AddStyledText(piece, style);
    });
    text = std::move(changed);
}
