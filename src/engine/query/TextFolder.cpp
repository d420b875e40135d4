/*
 * Folds UTF-8 text into one reused buffer, alternating between runs of ASCII, which are lowered
 * directly, and single characters beyond it. Those are folded by way of wide text when first met
 * and then remembered, in a map of all met so far and in a small table in front of it.
 */
#include "engine/query/TextFolder.h"

#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

namespace Engine {

namespace {

// Copies the ASCII with which `text` begins, in lower case, and answers its length.
std::size_t copyLowered(std::string_view text, char* out)
{
    constexpr std::size_t kBlock = 32; // Whole blocks have no branch, so the compiler does each at once.
    const auto lowered = [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    };
    std::size_t done = 0;
    for (; done + kBlock <= text.size(); done += kBlock) {
        unsigned char block[kBlock], seen = 0;
        std::memcpy(block, text.data() + done, kBlock);
        for (unsigned char& c : block) {
            seen |= c;
            c = lowered(c);
        }
        // One byte beyond ASCII sets the high bit of seen. The block is then dropped unwritten,
        // and the loop below goes through it again to stop at the exact byte.
        if (!U8_IS_SINGLE(seen))
            break;
        std::memcpy(out + done, block, kBlock);
    }
    for (; done < text.size() && U8_IS_SINGLE(text[done]); ++done)
        out[done] = lowered(text[done]);
    return done;
}

} // namespace

std::string_view TextFolder::fold(std::string_view text)
{
    std::size_t length = 0;
    const auto makeRoom = [&](std::size_t more) {
        // Growing may move the buffer, so its data() is fetched anew after each call.
        if (m_buffer.size() < length + more)
            m_buffer.resize(2 * (length + more));
    };
    while (!text.empty()) {
        makeRoom(text.size());
        const std::size_t ascii = copyLowered(text, m_buffer.data() + length);
        length += ascii;
        text.remove_prefix(ascii);
        if (text.empty())
            break;

        // A byte that can't lead a sequence counts no trail bytes and is taken alone, and substr
        // clips a sequence cut short, so each round moves on.
        const std::string_view sequence = text.substr(0, 1 + U8_COUNT_TRAIL_BYTES(text.front()));
        const std::string& folded = foldedCharacter(sequence);
        makeRoom(folded.size());
        length += folded.copy(m_buffer.data() + length, folded.size());
        text.remove_prefix(sequence.size());
    }
    return {m_buffer.data(), length};
}

const std::string& TextFolder::foldedCharacter(std::string_view sequence)
{
    std::uint32_t key = 0;
    std::memcpy(&key, sequence.data(), std::min(sequence.size(), sizeof key));
    // Trail bytes differ in their low six bits: C3 89 goes to slot 9, as 0x89 % 64 is 9.
    // Characters that share a slot replace each other there but stay in the map.
    Recent& recent = m_recent[static_cast<unsigned char>(sequence.back()) % m_recent.size()];
    if (recent.key == key)
        return recent.folded;
    const auto [entry, isNew] = m_characters.try_emplace(key);
    if (isNew)
        entry->second = Common::ToUTF8(Orvane::FoldText(Common::UTF8ToWide(sequence)));
    recent.key = key;
    recent.folded = entry->second;
    return recent.folded;
}

} // namespace Engine
