#pragma once

#include "foundation/text/CStringConverter.h"

#include <optional>
#include <vector>

namespace Engine {

// Makes UTF-8 of a line of a file or of a server's reply, by one of the text translations that users choose.
class TextDecoder {
public:
    static constexpr std::string_view kUtf8 = "UTF-8";
    static constexpr std::string_view kMarc8 = "MARC-8";

    static std::vector<std::string> Translations();

    // An unknown name, like kNoTranslation, takes each line as UTF-8 if it can be and as Windows-1252 if not.
    explicit TextDecoder(std::string_view translation);

    bool isAutomatic() const { return m_kind == Kind::Automatic; }
    // The answer lies in the argument, or else in the decoder until the next call.
    std::string_view decode(std::string_view bytes);

private:
    enum class Kind { Automatic, Utf8, Marc8, CodePage };

    Kind m_kind = Kind::Automatic;
    CStringConverter m_codePage{Orvane::CP::enc_windows_latin1};
    std::string m_decoded;
};

} // namespace Engine
