#pragma once

#include <QString>

class QDateTime;

#include <algorithm>
#include <string>
#include <string_view>

// Conversions at Qt's edge. The way back is QString::toStdWString or, for UTF-8, toStdString.

inline QString ToQString(std::wstring_view text)
{
    // Characters of the first plane are their own UTF-16, which Qt's decoder takes twenty times as long to
    // find; the others, and a byte-order mark that it would drop at the start, are left to it.
    const auto isOwnUtf16 = [](wchar_t c) { return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD); };
    if (text.empty() || text.front() == 0xFEFF || !std::ranges::all_of(text, isOwnUtf16))
        return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    std::ranges::transform(text, result.data(), [](wchar_t c) { return QChar(static_cast<char16_t>(c)); });
    return result;
}

inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Qt counts UTF-16 units where we count code points; they differ after a character above U+FFFF.
int ToUtf16Offset(std::wstring_view text, int codePoints);
int ToCodePointOffset(QStringView text, int utf16Units);

// As the user's locale writes a date and time in full; empty for none, as a file's unknown creation.
QString LongDateText(const QDateTime& time);
