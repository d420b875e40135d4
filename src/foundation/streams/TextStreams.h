#pragma once

#include "foundation/streams/CFormatStream.h"
#include "foundation/text/CStringConverter.h"

// Writes the characters alone, with CR LF line ends and blank lines for the space after a paragraph.
class CPlainTextStream : public CFormatStream {
public:
    using CFormatStream::CFormatStream;

protected:
    virtual std::string encode(std::wstring_view text) const = 0;

private:
    void DoWriteMain(std::wstring_view chunk, const TextStyle& style) final;
};

// Code page 1252, with "?" for what it lacks.
class CTextStream : public CPlainTextStream {
public:
    using CPlainTextStream::CPlainTextStream;

private:
    std::string encode(std::wstring_view text) const override;

    CStringConverter m_converter{Orvane::CP::enc_windows_latin1};
};

class CUTF8Stream : public CPlainTextStream {
public:
    using CPlainTextStream::CPlainTextStream;

private:
    std::string encode(std::wstring_view text) const override;
};

// UTF-8 that begins with the byte-order mark.
class CUTF8TagStream : public CUTF8Stream {
public:
    using CUTF8Stream::CUTF8Stream;

private:
    void OpenDocument() override;
};

// Wide characters as we hold them: 32 bits each, little-endian.
class CUTF16Stream : public CPlainTextStream {
public:
    using CPlainTextStream::CPlainTextStream;

private:
    std::string encode(std::wstring_view text) const override;
};
