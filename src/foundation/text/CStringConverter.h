#pragma once

#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace Orvane::CP {

enum encoding { enc_windows_latin1, enc_utf8, enc_mac_roman, enc_mac_symbol, enc_code_page, enc_none };

// Converts between wide text and the bytes of one encoding. Keep one for many conversions; it belongs to
// one thread. With an encoding that the system lacks, every result is empty.
class CStringConverter {
public:
    // The Windows code page counts only with enc_code_page.
    explicit CStringConverter(encoding kind, unsigned codePage = 1252);
    // By a name such as "ISO-8859-2", "Shift_JIS" or "UTF-16LE".
    explicit CStringConverter(std::string_view name);

    bool is_available() const { return m_isSymbol || m_converter; }
    bool is_single_byte() const;

    // Empty when the bytes are not valid in the encoding.
    std::wstring decode(std::string_view bytes) const;
    // What is not valid becomes U+FFFD.
    std::wstring decode_lossy(std::string_view bytes) const;
    // A character that the encoding lacks becomes the loss byte, such as '?'; with none, the result ends
    // there.
    std::string encode(std::wstring_view text, char lossByte = 0) const;

private:
    struct Closer {
        void operator()(UConverter* converter) const;
    };

    std::wstring decode(std::string_view bytes, bool lossy) const;

    std::unique_ptr<UConverter, Closer> m_converter;
    bool m_isSymbol = false;
};

} // namespace Orvane::CP

using Orvane::CP::CStringConverter;
