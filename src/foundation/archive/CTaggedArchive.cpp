/*
 * Writes and reads a tree of blocks in one byte string. A block opens with a 16-bit tag, a 16-bit
 * type and 32 bits that hold a scalar's value or else the block's length. Writing fills in each
 * length once the contents are there; reading keeps the path of open blocks in m_blocks, whose
 * last entry is the current one. ReadHeader has to run before the first LoadObject, as it sets the
 * byte order and the position of the top block.
 */
#include "foundation/archive/CTaggedArchive.h"

#include <QChar>
#include <QString>
#include <QtEndian>

namespace Orvane {
namespace {

constexpr std::uint16_t kFormatVersion = 8;
constexpr std::uint16_t kByteOrderMark = 0x00FF;
constexpr std::uint16_t kHeaderSize = 16;
constexpr std::size_t kBlockHeaderSize = 8;
constexpr std::size_t kLengthOffset = 4;
constexpr char kPadding = '\xFB';

std::size_t aligned(std::size_t position)
{
    // Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
    return (position + 3) & ~std::size_t{3};
}

template <class T>
void append(std::string& bytes, T valueInFileOrder)
{
    bytes.append(reinterpret_cast<const char*>(&valueInFileOrder), sizeof(T));
}

void require(bool condition)
{
    if (!condition)
        throw CTaggedArchiveException();
}

} // namespace

void CTaggedArchive::WriteHeader(Header header)
{
    append(m_bytes, qToBigEndian(kFormatVersion));
    // Stored as the bytes FF 00. ReadHeader first reads them big-endian as 0xFF00, which isn't the
    // mark, and so takes the file as little-endian.
    append(m_bytes, qToLittleEndian(kByteOrderMark));
    append(m_bytes, std::uint16_t{0});
    append(m_bytes, qToLittleEndian(kHeaderSize));
    append(m_bytes, qToBigEndian(header.kind));
    append(m_bytes, qToBigEndian(header.version));
}

void CTaggedArchive::StoreScalar(int tag, std::int32_t value)
{
    OpenBlock(tag, BlockType::Scalar, static_cast<std::uint32_t>(value));
}

void CTaggedArchive::StoreText(int tag, std::wstring_view text)
{
    const std::size_t position = OpenBlock(tag, BlockType::Text);
    for (const wchar_t character : text) {
        // A character beyond 16 bits becomes two units.
        for (const char16_t unit : QChar::fromUcs4(character))
            append(m_bytes, qToLittleEndian<std::uint16_t>(unit));
    }
    closeBlock(position);
}

void CTaggedArchive::StoreObject(int tag, const std::function<void()>& storeChildren)
{
    const std::size_t position = OpenBlock(tag, BlockType::Object);
    storeChildren();
    closeBlock(position);
}

std::size_t CTaggedArchive::OpenBlock(int tag, BlockType type, std::uint32_t value)
{
    const std::size_t position = aligned(m_bytes.size());
    // Padding goes in only when another block follows, so a block's length leaves out the padding
    // after it, while its parent's includes it.
    m_bytes.resize(position, kPadding);
    append(m_bytes, qToLittleEndian(static_cast<std::uint16_t>(tag)));
    append(m_bytes, qToLittleEndian(static_cast<std::uint16_t>(type)));
    append(m_bytes, qToLittleEndian(value));
    return position;
}

void CTaggedArchive::closeBlock(std::size_t position)
{
    // Counts from the block's start, header included: a text of three units gives 8 + 6 = 14.
    qToLittleEndian(static_cast<std::uint32_t>(m_bytes.size() - position),
                    &m_bytes[position + kLengthOffset]);
}

template <std::unsigned_integral T>
T CTaggedArchive::read(std::size_t position, bool bigEndian) const
{
    require(position + sizeof(T) <= m_bytes.size());
    return bigEndian ? qFromBigEndian<T>(&m_bytes[position]) : qFromLittleEndian<T>(&m_bytes[position]);
}

CTaggedArchive::Header CTaggedArchive::ReadHeader()
{
    require(read<std::uint16_t>(0, true) >= kFormatVersion);
    m_bigEndian = read<std::uint16_t>(2, true) == kByteOrderMark;
    require(read<std::uint16_t>(2, m_bigEndian) == kByteOrderMark);
    // Taken from the file, so a header longer than 16 bytes is skipped over.
    m_topPosition = read<std::uint16_t>(6, m_bigEndian);
    require(m_topPosition >= kHeaderSize);
    return {read<std::uint32_t>(8, true), read<std::uint32_t>(12, true)};
}

std::size_t CTaggedArchive::TagItem::end() const
{
    // A scalar has no body; its value sits where the length would be.
    return position + (type == BlockType::Scalar ? kBlockHeaderSize : lengthOrValue);
}

CTaggedArchive::TagItem CTaggedArchive::readBlock(std::size_t position, std::size_t limit) const
{
    const TagItem block{position, read<std::uint16_t>(position, m_bigEndian),
                        BlockType{read<std::uint16_t>(position + 2, m_bigEndian)},
                        read<std::uint32_t>(position + kLengthOffset, m_bigEndian)};
    // A length below 8 could keep LoadObject from moving on, and one past the limit would reach
    // beyond the parent.
    require(block.end() >= position + kBlockHeaderSize && block.end() <= limit);
    return block;
}

void CTaggedArchive::LoadObject(const std::function<void()>& loadChild)
{
    // A copy, since pushing children may move the entries of m_blocks.
    const TagItem parent = m_blocks.empty() ? readBlock(m_topPosition, m_bytes.size()) : m_blocks.back();
    require(parent.type == BlockType::Object);
    for (std::size_t position = parent.position + kBlockHeaderSize; position < parent.end();) {
        m_blocks.push_back(readBlock(position, parent.end()));
        // Worked out from the block itself, so a child that loadChild ignores is skipped whole.
        position = aligned(m_blocks.back().end());
        loadChild();
        m_blocks.pop_back();
    }
}

std::wstring CTaggedArchive::LoadText() const
{
    const TagItem& block = m_blocks.back();
    require(block.type == BlockType::Text);
    QString text;
    // An odd last byte is left out.
    for (std::size_t at = block.position + kBlockHeaderSize; at + 1 < block.end(); at += 2)
        text += QChar(read<std::uint16_t>(at, m_bigEndian));
    return text.toStdWString();
}

} // namespace Orvane
