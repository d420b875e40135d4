#include "foundation/identity/Uuid.h"

#include "foundation/text/QtText.h"

#include <QRandomGenerator>

#include <chrono>
#include <cstdint>

std::string cpprocess_uuid_to_string(const QUuid& uuid)
{
    // Written here rather than through Qt's text of it made upper-case: a sync names a reference with each.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(36, '-');
    std::size_t at = 0;
    const auto put = [&](std::uint64_t value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            text[at++] = kDigits[(value >> shift) & 0xF];
        if (at < text.size())
            ++at; // The hyphen.
    };
    put(uuid.data1, 8);
    put(uuid.data2, 4);
    put(uuid.data3, 4);
    put(std::uint64_t(uuid.data4[0]) << 8 | uuid.data4[1], 4);
    std::uint64_t node = 0;
    for (int each = 2; each < 8; ++each)
        node = node << 8 | uuid.data4[each];
    put(node, 12);
    return text;
}

std::optional<QUuid> cpprocess_uuid_from_string(std::string_view text)
{
    // Qt overlooks what follows a UUID, and answers the null UUID for what is none.
    const QString given = ToQString(text);
    const QUuid uuid = QUuid::fromString(given);
    if (uuid.toString(QUuid::WithoutBraces).compare(given, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return uuid;
}

std::string NewUuidText()
{
    return cpprocess_uuid_to_string(QUuid::createUuid());
}

std::string NewTimeOrderedUuidText()
{
    // Its random bits from Qt's generator, which the system seeds once: the system's own, which createUuid
    // takes, asked the processor for each of them, a few microseconds a UUID, and a sync names each
    // reference that it sends with one.
    quint64 random[2];
    QRandomGenerator::global()->fillRange(random);
    QUuid uuid;
    uuid.data3 = static_cast<ushort>(random[0]);
    for (int each = 0; each < 8; ++each)
        uuid.data4[each] = static_cast<uchar>(random[1] >> (8 * each));
    uuid.data4[0] = static_cast<uchar>(0x80 | (uuid.data4[0] & 0x3F)); // RFC 4122's variant.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const auto milliseconds = static_cast<std::uint64_t>(now) & 0xFFFF'FFFF'FFFFULL;
    uuid.data1 = static_cast<uint>(milliseconds >> 16);
    uuid.data2 = static_cast<ushort>(milliseconds & 0xFFFF);
    uuid.data3 = static_cast<ushort>(0x7000 | (uuid.data3 & 0x0FFF));
    return cpprocess_uuid_to_string(uuid);
}
