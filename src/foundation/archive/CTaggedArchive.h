#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvane {

// The archive is cut short, malformed or of another kind.
class CTaggedArchiveException : public std::runtime_error {
public:
    CTaggedArchiveException() : std::runtime_error("The file is damaged or of another kind.") {}
};

// The binary container of output styles and saved searches: a header and a tree of tagged blocks, each an
// object, a text or a scalar. Readers skip the tags that they don't know, so a format grows by new tags.
// One archive makes one pass over bytes in memory. Records describe their blocks with TPersist.
class CTaggedArchive {
public:
    enum class BlockType : std::uint16_t { Object = 1, Text = 2, Scalar = 3 };
    struct Header {
        std::uint32_t kind = 0;
        std::uint32_t version = 0;
        bool operator==(const Header&) const = default;
    };

    // To write, in little-endian order.
    CTaggedArchive() = default;
    void WriteHeader(Header header);
    void StoreScalar(int tag, std::int32_t value);
    void StoreText(int tag, std::wstring_view text);
    void StoreObject(int tag, const std::function<void()>& storeChildren);
    const std::string& bytes() const { return m_bytes; }

    // To read, in either byte order. Everything below throws CTaggedArchiveException.
    explicit CTaggedArchive(std::string bytes) : m_bytes(std::move(bytes)) {}
    Header ReadHeader();
    // Makes each child of the current block (at first, of the top block) current in turn.
    void LoadObject(const std::function<void()>& loadChild);
    int CurrentTag() const { return m_blocks.back().tag; }
    BlockType CurrentType() const { return m_blocks.back().type; }
    std::int32_t LoadScalar() const { return static_cast<std::int32_t>(m_blocks.back().lengthOrValue); }
    std::wstring LoadText() const;

private:
    struct TagItem {
        std::size_t position = 0;
        int tag = 0;
        BlockType type = BlockType::Object;
        std::uint32_t lengthOrValue = 0;

        std::size_t end() const;
    };

    std::size_t OpenBlock(int tag, BlockType type, std::uint32_t value = 0);
    void closeBlock(std::size_t position);
    TagItem readBlock(std::size_t position, std::size_t limit) const;
    template <std::unsigned_integral T>
    T read(std::size_t position, bool bigEndian) const;

    std::string m_bytes;
    bool m_bigEndian = false;
    std::size_t m_topPosition = 0;
    std::vector<TagItem> m_blocks;
};

} // namespace Orvane
