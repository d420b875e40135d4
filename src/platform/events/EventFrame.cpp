/*
 * Turns an event or reply into the bytes that travel over a link, and back. Writer walks the value
 * tree depth first and appends each number, text and node; Reader takes them off in the same
 * order, so a change to one needs the same change in the other. Both spend from a Budget for each
 * node, and a breach throws Refused, which the public functions turn into an empty optional.
 */
#include "platform/events/EventFrame.h"

#include <QtEndian>

#include <bit>

namespace Platform {
namespace {

// In the order of EventValue::Data.
enum class Tag : std::uint8_t { Null, Boolean, Integer, Real, Text, Bytes, List, Record };

// Thrown from any depth of the recursion and caught in encodeInPieces() and decode(), so no
// half-built result gets out.
struct Refused {};

// Bounds how deep and how large a tree gets, the same in both directions.
class Budget {
public:
    explicit Budget(std::size_t maxValues = EventFrame::kMaxValues) : m_maxValues(maxValues) {}

    void spend(int depth)
    {
        // A list of three integers spends four values, one for the list itself. The root is at
        // depth 0, so a node at depth 32 still passes and one at 33 is refused.
        if (depth > EventFrame::kMaxDepth || ++m_values > m_maxValues)
            throw Refused{};
    }

private:
    std::size_t m_maxValues;
    std::size_t m_values = 0;
};

class Writer {
public:
    template <class T>
    void number(T value)
    {
        value = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    void text(std::string_view value)
    {
        number<std::uint32_t>(value.size());
        // A text of 1048575 bytes is copied; one of 1048576 becomes a piece of its own.
        if (value.size() < EventFrame::kLargeText) {
            bytes += value;
            return;
        }
        // Left where it lies in the frame, between the bytes before and after it.
        m_size += bytes.size() + value.size();
        pieces.emplace_back(std::exchange(bytes, {}));
        pieces.emplace_back(value);
    }

    void value(const EventValue& node, int depth)
    {
        m_budget.spend(depth);
        // The variant's index is the tag on the wire, so reordering the alternatives of
        // EventValue::Data changes the format.
        number<std::uint8_t>(node.data().index());
        switch (static_cast<Tag>(node.data().index())) {
        case Tag::Null: break;
        case Tag::Boolean: number<std::uint8_t>(*node.get<bool>()); break;
        case Tag::Integer: number(*node.get<std::int64_t>()); break;
        case Tag::Real: number(std::bit_cast<std::uint64_t>(*node.get<double>())); break;
        case Tag::Text: text(*node.get<std::string>()); break;
        case Tag::Bytes: text(node.get<EventValue::Bytes>()->data); break;
        case Tag::List:
            number<std::uint32_t>(node.get<EventValue::List>()->size());
            for (const EventValue& item : *node.get<EventValue::List>())
                value(item, depth + 1);
            break;
        case Tag::Record:
            number<std::uint32_t>(node.get<EventValue::Record>()->size());
            for (const auto& [keyword, member] : *node.get<EventValue::Record>()) {
                number(keyword);
                value(member, depth + 1);
            }
            break;
        }
    }

    std::size_t size() const { return m_size + bytes.size(); }

    std::string bytes;
    std::vector<EventFrame::Piece> pieces;

private:
    Budget m_budget;
    // Bytes already moved into pieces; size() adds those still gathering.
    std::size_t m_size = 0;
};

class Reader {
public:
    Reader(std::string_view bytes, std::size_t maxValues) : m_rest(bytes), m_budget(maxValues) {}

    bool atEnd() const { return m_rest.empty(); }

    template <class T>
    T number()
    {
        return qFromLittleEndian<T>(take(sizeof(T)).data());
    }

    std::string text() { return std::string(take(number<std::uint32_t>())); }

    EventValue value(int depth)
    {
        m_budget.spend(depth);
        switch (static_cast<Tag>(number<std::uint8_t>())) {
        case Tag::Null: return {};
        case Tag::Boolean: return number<std::uint8_t>() != 0;
        case Tag::Integer: return number<std::int64_t>();
        case Tag::Real: return std::bit_cast<double>(number<std::uint64_t>());
        case Tag::Text: return text();
        case Tag::Bytes: return EventValue::Bytes{text()};
        case Tag::List: {
            EventValue::List list;
            // Nothing is reserved from the count, which is only the sender's claim: each item
            // takes at least its tag byte, so a count too large ends in Refused when the bytes run
            // out.
            for (auto count = number<std::uint32_t>(); count > 0; --count)
                list.push_back(value(depth + 1));
            return list;
        }
        case Tag::Record: {
            EventValue::Record record;
            for (auto count = number<std::uint32_t>(); count > 0; --count) {
                const auto keyword = number<FourCC>();
                record.emplace_back(keyword, value(depth + 1));
            }
            return record;
        }
        }
        // Reached by a tag beyond Record, such as 8.
        throw Refused{};
    }

private:
    std::string_view take(std::size_t size)
    {
        // Checked before any byte is read, so number() never reads past the end of the body.
        if (size > m_rest.size())
            throw Refused{};
        const auto taken = m_rest.substr(0, size);
        m_rest.remove_prefix(size);
        return taken;
    }

    std::string_view m_rest;
    Budget m_budget;
};

} // namespace

std::optional<std::vector<EventFrame::Piece>> EventFrame::encodeInPieces() const
try {
    Writer writer;
    // Room for the length, known only once the rest is written. An event with null parameters has
    // a body of 4 + 1 + 4 + 4 + 1 = 14 bytes and makes a frame of 18.
    writer.bytes.resize(kHeaderSize);
    writer.number(serial);
    writer.number<std::uint8_t>(content.index());
    if (const auto* event = std::get_if<Event>(&content)) {
        writer.number(event->eventClass);
        writer.number(event->id);
        writer.value(event->parameters, 0);
    } else {
        const auto& reply = std::get<EventReply>(content);
        writer.value(reply.value, 0);
        writer.number(static_cast<std::uint8_t>(reply.error));
        writer.text(reply.message);
    }
    const std::size_t size = writer.size() - kHeaderSize;
    if (size > kMaxSize)
        return std::nullopt;
    writer.pieces.emplace_back(std::move(writer.bytes));
    // The first piece is always a string that starts with the header, since text() moves the
    // gathered bytes out ahead of a large text.
    qToLittleEndian<std::uint32_t>(size, std::get<std::string>(writer.pieces.front()).data());
    return std::move(writer.pieces);
} catch (const Refused&) {
    return std::nullopt;
}

std::optional<std::string> EventFrame::encode() const
{
    auto pieces = encodeInPieces();
    if (!pieces)
        return std::nullopt;
    // Without a large text there is one piece, moved out uncopied.
    if (pieces->size() == 1)
        return std::get<std::string>(std::move(pieces->front()));
    std::string bytes;
    for (const Piece& piece : *pieces)
        std::visit([&](const auto& part) { bytes += part; }, piece);
    return bytes;
}

// The header must hold at least kHeaderSize bytes; the number comes back as sent, not held against
// kMaxSize.
std::size_t EventFrame::bodySize(std::string_view header)
{
    return qFromLittleEndian<std::uint32_t>(header.data());
}

std::optional<EventFrame> EventFrame::decode(std::string_view body, std::size_t maxValues)
try {
    Reader reader(body, maxValues);
    EventFrame frame{reader.number<std::uint32_t>()};
    // The braces matter: they fix the reads from left to right, which the arguments of an ordinary
    // call would not.
    if (reader.number<std::uint8_t>() == 0)
        frame.content = Event{reader.number<FourCC>(), reader.number<FourCC>(), reader.value(0)};
    else
        frame.content = EventReply{reader.value(0), EventError{reader.number<std::uint8_t>()}, reader.text()};
    // Bytes left over make the body malformed.
    return reader.atEnd() ? std::optional(std::move(frame)) : std::nullopt;
} catch (const Refused&) {
    return std::nullopt;
}

} // namespace Platform
