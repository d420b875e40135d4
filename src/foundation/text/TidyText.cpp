#include "foundation/text/TidyText.h"

#include "foundation/text/QtText.h"

#include <QRegularExpression>

std::wstring stringByTidyingSpace(std::wstring_view text)
{
    static const QRegularExpression hyphenAtBreak(R"(-\R)");
    return ToQString(text).remove(hyphenAtBreak).simplified().toStdWString();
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
