#pragma once

#include "engine/core/Guard.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

// The engine's binary forms: little-endian numbers, and texts that follow their length.
namespace Engine {

static_assert(std::endian::native == std::endian::little);

template <std::integral Number>
void AppendNumber(std::string& bytes, Number number)
{
    bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
}

inline void AppendText(std::string& bytes, std::string_view text)
{
    AppendNumber(bytes, static_cast<std::uint32_t>(text.size()));
    bytes.append(text);
}

// Trusts nothing: where the bytes end too early it throws the given status.
class ByteReader {
public:
    ByteReader(std::string_view bytes, Status whenShort) : m_rest(bytes), m_whenShort(whenShort) {}

    std::string_view rest() const { return m_rest; }
    bool atEnd() const { return m_rest.empty(); }

    std::string_view take(std::size_t count)
    {
        Require(count <= m_rest.size(), m_whenShort);
        const std::string_view taken(m_rest.data(), count);
        m_rest.remove_prefix(count);
        return taken;
    }

    template <std::integral Number>
    Number number()
    {
        Number value;
        std::memcpy(&value, take(sizeof value).data(), sizeof value);
        return value;
    }

    std::string_view text() { return take(number<std::uint32_t>()); }

private:
    std::string_view m_rest;
    Status m_whenShort;
};

} // namespace Engine
