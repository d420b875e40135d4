/*
 * Turns chunks of text into bytes: DoWriteMain settles the line ends, and encode, which differs by
 * subclass, makes the bytes.
 */
#include "foundation/streams/TextStreams.h"

#include "foundation/text/Utf8.h"

#include <QtEndian>

void CPlainTextStream::DoWriteMain(std::wstring_view chunk, const TextStyle&)
{
    // The chunk must not be empty.
    const wchar_t last = chunk.back();
    // A CR with a spaceAfter of 2 gives three line ends: the paragraph's own and two blank lines.
    const int lineEnds = last == L'\r' ? 1 + paragraph().spaceAfter : last == L'\n' ? 1 : 0;
    put(encode(lineEnds > 0 ? chunk.substr(0, chunk.size() - 1) : chunk));
    for (int i = 0; i < lineEnds; ++i)
        put(encode(L"\r\n"));
}

std::string CTextStream::encode(std::wstring_view text) const
{
    return m_converter.encode(text, '?');
}

std::string CUTF8Stream::encode(std::wstring_view text) const
{
    return Common::ToUTF8(text);
}

void CUTF8TagStream::OpenDocument()
{
    put("\xEF\xBB\xBF");
}

std::string CUTF16Stream::encode(std::wstring_view text) const
{
    std::string bytes(text.size() * sizeof(quint32), '\0');
    qToLittleEndian<quint32>(text.data(), std::ssize(text), bytes.data());
    return bytes;
}
