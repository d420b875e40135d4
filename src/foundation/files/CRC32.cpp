#include "foundation/files/CRC32.h"

#include <zlib.h>

#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The sum's register is the remainder modulo P of the bytes read as a polynomial, the first bit of the first
// byte the highest power, times x^32, begun with the complement of the sum before and complemented at the
// end. Sixteen bytes loaded into a vector hold a polynomial of degree below 128 in the same order: bit j is
// the coefficient of x^(127 - j), so that its low half holds the high powers. Folding keeps the bytes read so
// far as one such block congruent to them modulo P: its high half H and low half L, multiplied by x^128 as
// the next block comes, are H x^192 + L x^128, which is H (x^192 mod P) + L (x^128 mod P), two products of 64
// by 32 bits that fit in a block. A carry-less multiplication of two halves held this way gives their product
// times x, so that each power of x taken modulo P has one less.
namespace Orvane::CP {

namespace {

std::uint32_t zlibSum(std::uint32_t sum, std::string_view bytes)
{
    // zlib answers a sum's beginning, 0, for a null pointer, which an empty view may have.
    if (bytes.empty())
        return sum;
    return static_cast<std::uint32_t>(
        crc32_z(sum, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

#if defined(__x86_64__)

// A factor of a half that multiplies it by x^power mod P: x^(power - 1) mod P, as the product comes out times
// x, held as the halves hold their polynomials, the coefficient of x^i in bit 63 - i.
constexpr long long times(unsigned power)
{
    return static_cast<long long>(std::uint64_t{CRC32PowerOfX(power - 1)} << 32);
}

// Bit i of the 33 bits to bit 32 - i.
constexpr std::uint64_t reflect33(std::uint64_t bits)
{
    std::uint64_t reflected = 0;
    for (int bit = 0; bit <= 32; ++bit)
        reflected |= (bits >> bit & 1) << (32 - bit);
    return reflected;
}

constexpr std::uint64_t kPolynomial = 0x104C11DB7;

// x^64 / P, whose product with the top 32 bits of a remainder of 64 tells how many P to take away from it.
constexpr std::uint64_t quotientOfX64()
{
    std::uint64_t quotient = std::uint64_t{1} << 32;
    std::uint64_t remainder = (kPolynomial & 0xFFFFFFFF) << 32;
    for (int degree = 63; degree >= 32; --degree)
        if (remainder >> degree & 1) {
            remainder ^= kPolynomial << (degree - 32);
            quotient |= std::uint64_t{1} << (degree - 32);
        }
    return quotient;
}

// What a block's two halves are multiplied by: its low half, which holds the high powers, and its high half.
struct Factors {
    long long ofLowHalf;
    long long ofHighHalf;
};

// Those that move a block on by `distance` bits.
constexpr Factors movingOn(unsigned distance)
{
    return {times(distance + 64), times(distance)};
}

constexpr std::size_t kBlock = 16;
constexpr std::size_t kLanes = 4;
constexpr Factors kByLanes = movingOn(kLanes * kBlock * 8);
constexpr Factors kByBlock = movingOn(kBlock * 8);
constexpr Factors kToRemainder = {times(96), times(64)};
constexpr Factors kBarrett = {static_cast<long long>(reflect33(quotientOfX64())),
                              static_cast<long long>(reflect33(kPolynomial))};

[[gnu::target("pclmul,sse4.1")]] inline __m128i vector(Factors factors)
{
    return _mm_set_epi64x(factors.ofHighHalf, factors.ofLowHalf);
}

[[gnu::target("pclmul,sse4.1")]] inline __m128i load(const char* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

[[gnu::target("pclmul,sse4.1")]] inline __m128i fold(__m128i block, __m128i by)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(block, by, 0x00), _mm_clmulepi64_si128(block, by, 0x11));
}

// A block of 128 bits to its remainder times x^32: its high half H times x^96 mod P, and its low half L times
// x^32, make 96 bits; their top 32 times x^64 mod P and the rest make 64, whose remainder Barrett's reduction
// gives: the quotient is the top 32 bits of the top 32 times x^64 / P. These 64 bits and the factors of the
// reduction are held with the coefficient of x^i in bit 63 - i or 32 - i, so that the products need no shift.
[[gnu::target("pclmul,sse4.1")]] std::uint32_t remainderOf(__m128i block)
{
    const __m128i powers = vector(kToRemainder);
    const __m128i of96 =
        _mm_xor_si128(_mm_clmulepi64_si128(block, powers, 0x00), _mm_slli_si128(_mm_srli_si128(block, 8), 4));
    const __m128i of64 = _mm_xor_si128(_mm_clmulepi64_si128(of96, powers, 0x10), of96);
    const auto bits = static_cast<std::uint64_t>(_mm_extract_epi64(of64, 1));

    const __m128i barrett = vector(kBarrett);
    const __m128i quotient =
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(bits & 0xFFFFFFFF)), barrett, 0x00);
    const __m128i taken = _mm_clmulepi64_si128(_mm_and_si128(quotient, _mm_cvtsi32_si128(-1)), barrett, 0x10);
    return static_cast<std::uint32_t>((bits ^ static_cast<std::uint64_t>(_mm_cvtsi128_si64(taken))) >> 32);
}

// Where the processor multiplies two blocks at once, four pairs of blocks side by side, each pair moved on by
// eight blocks at a time: the sum of 1,600 bytes, as of a record, which each reading of it checks, took 75 ns
// where it took 130 to 150.
constexpr std::size_t kPair = 2 * kBlock;
constexpr Factors kByPairedLanes = movingOn(kLanes * kPair * 8);

bool canFoldPairs()
{
    static const bool can = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
    }();
    return can;
}

// From `at`, which at least four pairs follow before `end`, and moved on past the last four that it folded:
// the block that they all come to, the sum before them (`begun`) taken in.
[[gnu::target("vpclmulqdq,avx2")]] inline __m256i loadPair(const char* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[gnu::target("vpclmulqdq,avx2")]] inline __m256i foldPair(__m256i pair, __m256i by)
{
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(pair, by, 0x00),
                            _mm256_clmulepi64_epi128(pair, by, 0x11));
}

[[gnu::target("vpclmulqdq,avx2,pclmul,sse4.1")]] __m128i foldPairs(const char*& at, const char* end,
                                                                   __m128i begun)
{
    __m256i lanes[kLanes];
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        lanes[lane] = loadPair(at + lane * kPair);
    lanes[0] = _mm256_xor_si256(lanes[0], _mm256_set_m128i(_mm_setzero_si128(), begun));
    at += kLanes * kPair;
    const __m256i byLanes = _mm256_broadcastsi128_si256(vector(kByPairedLanes));
    for (; static_cast<std::size_t>(end - at) >= kLanes * kPair; at += kLanes * kPair)
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            lanes[lane] = _mm256_xor_si256(foldPair(lanes[lane], byLanes), loadPair(at + lane * kPair));
    // Each pair moved on to the last, at once rather than one after another, then the last pair's two blocks.
    static constexpr Factors kToLastPair[] = {movingOn(3 * kPair * 8), movingOn(2 * kPair * 8),
                                              movingOn(kPair * 8)};
    static_assert(std::size(kToLastPair) == kLanes - 1);
    __m256i pair = lanes[kLanes - 1];
    for (std::size_t lane = 0; lane + 1 < kLanes; ++lane)
        pair = _mm256_xor_si256(
            pair, foldPair(lanes[lane], _mm256_broadcastsi128_si256(vector(kToLastPair[lane]))));
    return _mm_xor_si128(fold(_mm256_castsi256_si128(pair), vector(kByBlock)),
                         _mm256_extracti128_si256(pair, 1));
}

// For the last bytes, fewer than a block: the block that the bytes before them came to, `whole`, is moved on
// by as many bytes, its first ones into a block of their own moved on by a block, and those bytes take the
// place that it leaves. A byte of the table with its top bit set makes a zero.
constexpr unsigned char kShifts[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
};

// `last` is the last block of bytes, whose last `count` (1 to 15) follow those that came to `whole`.
[[gnu::target("pclmul,sse4.1")]] __m128i foldRest(__m128i whole, __m128i last, std::size_t count)
{
    const __m128i firstBytes = load(reinterpret_cast<const char*>(kShifts) + count);
    const __m128i otherBytes = load(reinterpret_cast<const char*>(kShifts) + 16 + count);
    const __m128i moved = _mm_blendv_epi8(last, _mm_shuffle_epi8(whole, otherBytes), firstBytes);
    return _mm_xor_si128(fold(_mm_shuffle_epi8(whole, firstBytes), vector(kByBlock)), moved);
}

// Four blocks at a time side by side while there are, then one at a time, then what is left of a block; the
// bytes that make no block are zlib's.
[[gnu::target("pclmul,sse4.1")]] std::uint32_t foldedSum(std::uint32_t sum, std::string_view bytes)
{
    if (bytes.size() < kBlock)
        return zlibSum(sum, bytes);
    const char* at = bytes.data();
    const char* const end = at + bytes.size() / kBlock * kBlock;
    const auto blocksLeft = [&](std::size_t count) {
        return static_cast<std::size_t>(end - at) >= count * kBlock;
    };
    const __m128i begun = _mm_cvtsi32_si128(static_cast<int>(~sum));
    const __m128i byBlock = vector(kByBlock);
    __m128i whole;
    if (blocksLeft(2 * kLanes) && canFoldPairs()) {
        whole = foldPairs(at, end, begun);
    } else if (blocksLeft(kLanes)) {
        __m128i lanes[kLanes];
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            lanes[lane] = load(at + lane * kBlock);
        lanes[0] = _mm_xor_si128(lanes[0], begun);
        at += kLanes * kBlock;
        const __m128i byLanes = vector(kByLanes);
        for (; blocksLeft(kLanes); at += kLanes * kBlock)
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                lanes[lane] = _mm_xor_si128(fold(lanes[lane], byLanes), load(at + lane * kBlock));
        whole = lanes[0];
        for (std::size_t lane = 1; lane < kLanes; ++lane)
            whole = _mm_xor_si128(fold(whole, byBlock), lanes[lane]);
    } else {
        whole = _mm_xor_si128(load(at), begun);
        at += kBlock;
    }
    for (; at != end; at += kBlock)
        whole = _mm_xor_si128(fold(whole, byBlock), load(at));
    if (const std::size_t rest = bytes.size() % kBlock; rest != 0)
        whole = foldRest(whole, load(bytes.data() + bytes.size() - kBlock), rest);
    return ~remainderOf(whole);
}

bool canFold()
{
    static const bool can = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return can;
}

#endif

} // namespace

std::uint32_t CRC32(std::uint32_t sum, std::string_view bytes, CRC32Method method)
{
#if defined(__x86_64__)
    if (method == CRC32Method::Fastest && canFold())
        return foldedSum(sum, bytes);
#endif
    return zlibSum(sum, bytes);
}

} // namespace Orvane::CP
