#include "foundation/files/CRC32.h"

#include <gtest/gtest.h>

#include <random>

#include <zlib.h>

namespace {

std::uint32_t zlibSum(std::uint32_t sum, std::string_view bytes)
{
    return static_cast<std::uint32_t>(
        crc32_z(sum, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

std::string noise(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    std::ranges::generate(bytes, [&] { return static_cast<char>(random()); });
    return bytes;
}

// `length` bytes of `bytes` from `offset`, at the same offset in memory of their own that ends with them, so
// that the sanitizer stops a read past them.
class Piece {
public:
    Piece(std::string_view bytes, std::size_t offset, std::size_t length)
        : m_memory(std::make_unique_for_overwrite<char[]>(offset + length)),
          m_bytes(m_memory.get() + offset, length)
    {
        std::copy_n(bytes.data() + offset, length, m_memory.get() + offset);
    }

    operator std::string_view() const { return m_bytes; }

private:
    std::unique_ptr<char[]> m_memory;
    std::string_view m_bytes;
};

// The folded sum where the processor can, and zlib's.
class CRC32Sum : public testing::TestWithParam<CRC32Method> {};

INSTANTIATE_TEST_SUITE_P(Methods, CRC32Sum, testing::Values(CRC32Method::Fastest, CRC32Method::Zlib),
                         [](const auto& info) {
                             return info.param == CRC32Method::Zlib ? "Zlib" : "Fastest";
                         });

TEST_P(CRC32Sum, IsZlibsForEveryLengthAndAlignment)
{
    EXPECT_EQ(CRC32(0, "123456789", GetParam()), 0xCBF43926);
    // Past several rounds of the widest folding, which takes 128 bytes at a time.
    const std::string bytes = noise(600 + 16, 1);
    for (const std::uint32_t before : {0u, 0xFFFFFFFFu, 0x9E3779B9u})
        for (std::size_t offset = 0; offset < 16; ++offset)
            for (std::size_t length = 0; length <= 600; ++length) {
                const Piece piece(bytes, offset, length);
                ASSERT_EQ(CRC32(before, piece, GetParam()), length == 0 ? before : zlibSum(before, piece))
                    << "from " << before << ", " << length << " bytes at " << offset;
            }
}

TEST_P(CRC32Sum, IsZlibsForLargeBuffers)
{
    const std::string bytes = noise((1 << 20) + 64, 2);
    for (const auto& [offset, length] :
         {std::pair<std::size_t, std::size_t>{0, 1 << 20}, {3, (1 << 20) + 13}, {17, (1 << 20) - 1}}) {
        const Piece piece(bytes, offset, length);
        EXPECT_EQ(CRC32(0, piece, GetParam()), zlibSum(0, piece)) << length << " bytes at " << offset;
    }
    const std::string zeros(1 << 20, '\0');
    EXPECT_EQ(CRC32(0, zeros, GetParam()), zlibSum(0, zeros));
}

// Continued over pieces of any length, a sum is that of the whole, as a file's, read in blocks, or a zip
// entry's.
TEST_P(CRC32Sum, ContinuedOverPiecesIsTheWholesSum)
{
    const std::string bytes = noise(200'000, 3);
    const std::uint32_t whole = zlibSum(0, bytes);
    std::mt19937 random(4);
    for (const std::size_t longest : {1, 20, 70, 1000, 70'000}) {
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t length = std::min(bytes.size() - at, random() % (longest + 1));
            sum = CRC32(sum, std::string_view(bytes).substr(at, length), GetParam());
            at += length;
        }
        EXPECT_EQ(sum, whole) << "in pieces of up to " << longest;
    }
}

// x^k mod P is the register that a message of a single bit, k - 32 bits before its end, leaves.
TEST(CRC32PowersOfX, AreTheRemaindersOfASingleBit)
{
    for (unsigned power = 0; power < 32; ++power)
        EXPECT_EQ(CRC32PowerOfX(power), 0x80000000u >> power);
    for (unsigned power = 32; power <= 640; ++power) {
        const unsigned bitsAfter = power - 32;
        std::string message((bitsAfter + 8) / 8, '\0');
        // The first bit of a byte is its lowest.
        const unsigned position = static_cast<unsigned>(message.size()) * 8 - 1 - bitsAfter;
        message[position / 8] = static_cast<char>(1 << position % 8);
        EXPECT_EQ(CRC32PowerOfX(power), ~zlibSum(0xFFFFFFFF, message)) << "x^" << power;
    }
}

} // namespace
