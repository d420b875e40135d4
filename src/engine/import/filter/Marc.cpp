#include "engine/import/filter/Marc.h"

#include "engine/import/filter/TextDecoder.h"
#include "engine/import/filter/YazLibrary.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

using Common::Trim;

namespace Engine::Marc {

namespace {

constexpr char kFieldEnd = '\x1E';
constexpr std::size_t kNumberLength = 5;
constexpr std::size_t kTypePosition = 6;
constexpr std::size_t kLengthsPosition = 10; // Of the indicators, and of a subfield's mark and code.
constexpr std::string_view kLengths = "22";
constexpr std::size_t kBaseAddressPosition = 12;
constexpr std::size_t kTagLength = 3;
// "J.", "Jr." and "ed." keep their period.
constexpr std::size_t kLongestAbbreviation = 2;

bool isNumber(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// One field to a piece: its tag and a space, then data, or indicators and "<mark><code> <text>" for each
// subfield. The fields are read with the lengths that every MARC has and the lines assume, whatever the
// leader says: yaz reads past the record's end for longer ones.
std::string fieldsOf(std::string record)
{
    record.replace(kLengthsPosition, kLengths.size(), kLengths);
    return YazLibrary::Loaded().fieldLines(record, kSubfieldMark, kFieldEnd);
}

bool isField(std::string_view text)
{
    return text.size() > kTagLength && text[kTagLength] == ' ' && text.front() != '(';
}

std::string lineStart(std::string_view tag, std::string_view indicators, int startColumn)
{
    std::string line(tag);
    if (tag.size() + indicators.size() + 1 < static_cast<std::size_t>(startColumn))
        line += ' ';
    line.append(indicators).resize(startColumn - 1, ' ');
    return line;
}

std::string lineOf(std::string_view field, int startColumn, TextDecoder& decoder)
{
    const std::string_view tag = field.substr(0, kTagLength), rest = field.substr(kTagLength + 1);
    const std::size_t firstMark = rest.find(kSubfieldMark);
    if (firstMark == rest.npos)
        return lineStart(tag, "", startColumn).append(decoder.decode(rest));
    std::string line = lineStart(tag, rest.substr(0, firstMark), startColumn);
    // Each on its own, since MARC-8 may have switched to a set that has no letters for the codes.
    for (const auto& [code, text] : SubfieldsOf(rest))
        line.append({kSubfieldMark, code}).append(decoder.decode(text));
    return line;
}

} // namespace

bool IsExchangeFormat(std::string_view bytes)
{
    if (bytes.size() < kLeaderLength || !isNumber(bytes.substr(0, kNumberLength)) ||
        !isNumber(bytes.substr(kBaseAddressPosition, kNumberLength)))
        return false;
    // Its directory follows, where a record printed as lines has a line end.
    return bytes.size() > kLeaderLength && std::isalnum(static_cast<unsigned char>(bytes[kLeaderLength]));
}

std::vector<std::string> TakeRecord(std::string_view& bytes, int startColumn, TextDecoder& decoder)
{
    bytes.remove_prefix(std::min(bytes.find_first_not_of("\r\n "), bytes.size()));
    const std::string_view record = bytes.substr(0, std::min(bytes.find(kRecordEnd), bytes.size()) + 1);
    bytes.remove_prefix(record.size());
    if (!record.ends_with(kRecordEnd) || !IsExchangeFormat(record))
        return {};

    // The leader says which of the two it is, but is often wrong.
    TextDecoder marc8(TextDecoder::kMarc8);
    const bool isMarc8 = !Common::IsValidUTF8(record) || record.find('\x1B') != record.npos;
    const std::string fields = fieldsOf(std::string(record));
    std::vector<std::string> lines;
    for (std::string_view field : Common::Split(fields, kFieldEnd)) {
        // The leader and any complaints come on lines of their own before a field.
        while (!isField(field) && field.find('\n') != field.npos)
            field.remove_prefix(field.find('\n') + 1);
        if (isField(field))
            lines.push_back(lineOf(field, startColumn, decoder.isAutomatic() && isMarc8 ? marc8 : decoder));
    }
    if (!lines.empty())
        lines.insert(lines.begin(), lineStart("LDR", "", startColumn).append(record, kTypePosition, 2));
    return lines;
}

std::vector<Subfield> SubfieldsOf(std::string_view data)
{
    std::vector<Subfield> subfields;
    data.remove_prefix(std::min(data.find(kSubfieldMark), data.size()));
    for (const std::string_view piece : Common::Split(data, kSubfieldMark)) {
        if (!piece.empty())
            subfields.push_back({piece.front(), Trim(piece.substr(1))});
    }
    return subfields;
}

std::string_view WithoutClosingPunctuation(std::string_view text)
{
    text = text.substr(0, text.find_last_not_of(" /:;,=") + 1);
    if (!text.ends_with('.') || text.ends_with(".."))
        return text;
    const std::string_view body = text.substr(0, text.size() - 1);
    const std::string_view word = body.substr(body.find_last_of(" .-") + 1);
    const bool abbreviated = Common::UTF8ToWide(word).size() <= kLongestAbbreviation && !isNumber(word);
    return abbreviated ? text : Trim(body);
}

} // namespace Engine::Marc
