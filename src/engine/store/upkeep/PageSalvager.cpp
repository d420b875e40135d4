#include "engine/store/upkeep/PageSalvager.h"

#include "engine/core/Bytes.h"
#include "engine/core/RecordView.h"
#include "engine/store/sql/Schema.h"

#include <QtEndian>

// The layout is that of "B-tree Pages" and "Record Format" in SQLite's description of its file format.
namespace Engine {

namespace {

constexpr char kTableLeaf = 0x0D;
constexpr std::size_t kCellCountOffset = 3;
constexpr std::size_t kPageHeaderSize = 8;
constexpr std::size_t kOverflowPerPage = kPageSize - sizeof(quint32);
constexpr std::size_t kMaxInPage = kPageSize - 35;
constexpr std::size_t kMinInPage = (kPageSize - 12) * 32 / 255 - 23;

ByteReader readerOf(std::string_view bytes)
{
    return {bytes, Status::DatabaseDamaged};
}

template <class Number>
Number bigEndian(ByteReader& reader)
{
    return qFromBigEndian(reader.number<Number>());
}

// Those that we look for have at most eight bytes, of seven bits each.
std::uint64_t varint(ByteReader& reader)
{
    std::uint64_t value = 0;
    for (int length = 0; length < 8; ++length) {
        const auto byte = reader.number<std::uint8_t>();
        value = value << 7 | (byte & 0x7F);
        if (byte < 0x80)
            return value;
    }
    Fail(Status::DatabaseDamaged);
}

std::size_t sizeInPage(std::size_t payloadSize)
{
    if (payloadSize <= kMaxInPage)
        return payloadSize;
    const std::size_t size = kMinInPage + (payloadSize - kMinInPage) % kOverflowPerPage;
    return size <= kMaxInPage ? size : kMinInPage;
}

} // namespace

PageSalvager::PageSalvager(const CPath& file) : m_file(file.qstring())
{
    Require(m_file.open(QIODevice::ReadOnly), Status::FileAccessDenied);
}

std::size_t PageSalvager::pageCount() const
{
    return (m_file.size() + kPageSize - 1) / kPageSize;
}

std::string PageSalvager::pageAt(std::size_t page)
{
    return page > 0 && m_file.seek(static_cast<qint64>(page - 1) * kPageSize)
               ? m_file.read(kPageSize).toStdString()
               : "";
}

void PageSalvager::readRecords(std::size_t page, const Receiver& receive)
{
    const std::string bytes = pageAt(page);
    if (bytes.size() < kPageHeaderSize || bytes.front() != kTableLeaf)
        return;
    ByteReader offsets = readerOf(std::string_view(bytes).substr(kPageHeaderSize));
    for (int cells = qFromBigEndian<quint16>(bytes.data() + kCellCountOffset);
         cells > 0 && offsets.rest().size() >= sizeof(quint16); --cells) {
        std::int64_t number = 0;
        std::string body;
        // A cell that makes no sense is what we are here to get past.
        const Status status = Guard(
            [&] { body = readCell(std::string_view(bytes).substr(bigEndian<quint16>(offsets)), number); });
        if (status == Status::Ok && RecordView::IsIntact(body))
            receive(number, body);
    }
}

std::string PageSalvager::readCell(std::string_view cell, std::int64_t& rowId)
{
    ByteReader reader = readerOf(cell);
    const std::size_t size = varint(reader);
    Require(size < pageCount() * kPageSize, Status::DatabaseDamaged);
    rowId = static_cast<std::int64_t>(varint(reader));

    std::string payload(reader.take(sizeInPage(size)));
    for (quint32 next = payload.size() < size ? bigEndian<quint32>(reader) : 0; payload.size() < size;) {
        const std::string overflow = pageAt(next);
        reader = readerOf(overflow);
        next = bigEndian<quint32>(reader);
        payload += reader.take(std::min(kOverflowPerPage, size - payload.size()));
    }
    // The number is the row id and takes no room, so the body is all that follows the header.
    reader = readerOf(payload);
    return payload.substr(varint(reader));
}

} // namespace Engine
