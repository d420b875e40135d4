#pragma once

#include <cstdint>
#include <string_view>

namespace Orvane::CP {

// The CRC-32 of zip and zlib, of the polynomial of IEEE 802.3, continued from `sum` over `bytes`: a sum
// begins at 0, and the sum of a whole is that of its last piece continued from the sum of those before. On
// x86-64 processors that multiply without carries it folds the bytes sixteen at a time; elsewhere, or where
// `method` asks for it, zlib's crc32_z gives it.
enum class CRC32Method { Fastest, Zlib };
std::uint32_t CRC32(std::uint32_t sum, std::string_view bytes, CRC32Method method = CRC32Method::Fastest);

// x^power modulo the polynomial, as the sum's register holds a remainder: the coefficient of x^i in bit 31 -
// i. The folding multiplies by such powers.
constexpr std::uint32_t CRC32PowerOfX(unsigned power)
{
    constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320;
    std::uint32_t remainder = 0x80000000; // x^0
    for (; power > 0; --power)
        remainder = (remainder >> 1) ^ (remainder & 1 ? kReflectedPolynomial : 0);
    return remainder;
}

} // namespace Orvane::CP

using Orvane::CP::CRC32;
using Orvane::CP::CRC32Method;
using Orvane::CP::CRC32PowerOfX;
