#pragma once

#include <QString>

#include <string>
#include <string_view>

// Conversions at Qt's edge. The way back is QString::toStdWString or, for UTF-8, toStdString.

inline QString ToQString(std::wstring_view text)
{
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Qt counts UTF-16 units where we count code points; they differ after a character above U+FFFF.
int ToUtf16Offset(std::wstring_view text, int codePoints);
int ToCodePointOffset(QStringView text, int utf16Units);
