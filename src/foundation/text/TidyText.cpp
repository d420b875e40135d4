#include "foundation/text/TidyText.h"

void changeNtoR(CStyledString& text)
{
    CStyledString changed;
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
