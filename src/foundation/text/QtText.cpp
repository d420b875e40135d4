/*
 * Converts offsets between code points and UTF-16 units by counting over the text before them, and
 * writes dates for display.
 */
#include "foundation/text/QtText.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

int ToUtf16Offset(std::wstring_view text, int codePoints)
{
    const auto before = text.substr(0, codePoints);
    // In "a😀b", offset 2 becomes 3.
    return static_cast<int>(before.size() +
                            std::ranges::count_if(before, [](wchar_t c) { return c > 0xFFFF; }));
}

int ToCodePointOffset(QStringView text, int utf16Units)
{
    const auto before = text.left(utf16Units);
    // Each surrogate pair counts once, by its high half.
    return static_cast<int>(std::ranges::count_if(before, [](QChar c) { return !c.isLowSurrogate(); }));
}

QString LongDateText(const QDateTime& time)
{
    return time.isValid() ? QLocale().toString(time, QLocale::LongFormat) : QString();
}
