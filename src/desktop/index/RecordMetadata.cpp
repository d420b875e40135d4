/*
 * Turns a record into the property list that is its record file, in one of two ways that must give
 * the same keys and texts. RecordFileOf first tries plainRecordFileOf, which appends UTF-8 and
 * markup straight to one string. Where that gives up, MetadataOf fills a map that the platform's
 * writer turns into the list. A key changed in one has to change in the other, and in its
 * alphabetical place in the plain one, since the map sorts its keys by itself.
 */
#include "desktop/index/RecordMetadata.h"

#include "foundation/record/QMRecord.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "platform/settings/PropertyList.h"
#include "services/IRefTypeService.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// Their order here is the order of the Contributors list in both ways of writing it.
constexpr Field kContributors[] = {Field::Author, Field::SecondaryAuthor, Field::TertiaryAuthor,
                                   Field::SubsidiaryAuthor, Field::TranslatedAuthor};

// A type that the table no longer has is described as Generic.
const Quillmark::ReferenceType& typeOf(const QMRecord& record)
{
    const CBasePtr<Quillmark::IRefTypeService> types = GetRefTypeService();
    const Quillmark::ReferenceType* type = types->GetReferenceType(record.GetReferenceType());
    if (!type)
        type = types->GetReferenceType(RefType::Generic);
    if (!type)
        throw std::runtime_error("The table of reference types has no Generic type.");
    return *type;
}

// Appends text's UTF-8, noting whether XML can hold it as it stands, and says whether it is all Unicode.
bool appendUtf8(std::string& bytes, std::wstring_view text, bool& survives)
{
    // Each unit is taken as a whole code point, which needs the 32-bit wchar_t of Linux. On a
    // false return, bytes keeps what came before the bad unit.
    for (const wchar_t unit : text) {
        const auto c = static_cast<std::uint32_t>(unit);
        if (c < 0x80) {
            // A carriage return doesn't survive either: an XML reader would turn it into a line
            // feed.
            survives = survives && (c >= 0x20 || c == '\t' || c == '\n');
            bytes += char(c);
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: its upper bits, 3, go into the first byte and its lower six,
            // 29, into the second.
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Surrogates are no characters by themselves, and have no valid UTF-8.
            if (c >= 0xD800 && c < 0xE000)
                return false;
            // U+FFFE and U+FFFF can be encoded, but XML doesn't allow them, so they only send the
            // string to base64.
            survives = survives && c < 0xFFFE;
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

void appendBase64(std::string& out, std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        // Through uint8_t first, as char may be signed and a byte from 0x80 up would spread ones
        // over the whole group. "Man" is 4D616E, which gives "TWFu".
        const std::uint32_t group = std::uint32_t(std::uint8_t(bytes[at])) << 16 |
                                    std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
                                    std::uint8_t(bytes[at + 2]);
        for (const int shift : {18, 12, 6, 0})
            out += kDigits[(group >> shift) & 0x3F];
    }
    // A length that divides by three, 0 included, takes no padding.
    if (at == bytes.size())
        return;
    // One or two bytes are left, filled up with zero bits: "M" gives "TQ==" and "Ma" gives "TWE=".
    const bool two = at + 2 == bytes.size();
    const std::uint32_t group = std::uint32_t(std::uint8_t(bytes[at])) << 16 |
                                (two ? std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 : 0);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 0x3F];
    out += two ? kDigits[(group >> 6) & 0x3F] : '=';
    out += '=';
}

// A string element as the property list's writer gives it: its text escaped as XML, or in base64 where XML
// can't hold it as it stands.
void appendString(std::string& out, std::string_view indent, std::string_view bytes, bool survives)
{
    out += indent;
    if (!survives) {
        out += "<string encoding=\"base64\">";
        appendBase64(out, bytes);
    } else {
        out += "<string>";
        Platform::PropertyList::AppendEscaped(out, bytes);
    }
    out += "</string>\n";
}

// The record file made straight from the fields' text, or nothing where a text isn't all Unicode.
std::optional<std::string> plainRecordFileOf(const QMRecord& record)
{
    // The return type is spelled out to hand on a reference: a copy would be gone before the views
    // made of it below are read.
    const auto text = [&](Field field) -> const std::wstring& { return record.GetField(field).text(); };
    const Quillmark::ReferenceType& type = typeOf(record);
    std::string out;
    out.reserve(4096);
    // One buffer for all strings, to spare allocations; each use has to clear it first.
    std::string bytes;
    // Once false it stays so, and the texts after it are no longer converted, as the result is
    // thrown away at the end.
    bool unicode = true;
    const auto key = [&](std::string_view name) {
        out += "        <key>";
        out += name;
        out += "</key>\n";
    };
    const auto string = [&](std::string_view indent, const auto&... parts) {
        bytes.clear();
        // Counts for the joined parts as a whole: one character that XML can't hold puts the
        // entire string in base64.
        bool survives = true;
        ((unicode = unicode && appendUtf8(bytes, parts, survives)), ...);
        appendString(out, indent, bytes, survives);
    };
    const auto entry = [&](std::string_view name, const auto&... parts) {
        key(name);
        string("        ", parts...);
    };
    const auto list = [&](std::string_view name, const auto& texts) {
        key(name);
        if (texts.empty()) {
            out += "        <array/>\n";
            return;
        }
        out += "        <array>\n";
        for (const std::wstring_view item : texts)
            string("            ", item);
        out += "        </array>\n";
    };
    // A list of one even when the text is empty, as MetadataOf makes it, and not the empty array.
    const auto one = [](const std::wstring& item) { return std::array<std::wstring_view, 1>{item}; };

    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n    <dict>\n";
    entry("Abstract", text(Field::Abstract));
    list("Authors", one(text(Field::Author)));
    entry("City", text(Field::PlacePublished));
    // Not by entry, as the number of parts depends on the type. A space follows every field, the
    // last one too, as in MetadataOf.
    key("Contents");
    bytes.clear();
    bool survives = true;
    for (const Quillmark::FieldLabel& field : type.fields) {
        unicode = unicode && appendUtf8(bytes, text(field.field), survives);
        bytes += ' ';
    }
    appendString(out, "        ", bytes, survives);
    std::vector<std::wstring_view> contributors;
    for (const Field field : kContributors) {
        if (!text(field).empty())
            contributors.emplace_back(text(field));
    }
    list("Contributors", contributors);
    // Kept in a variable because the view passed to entry points into it.
    const std::wstring firstAuthor = FirstAuthor(text(Field::Author));
    const std::wstring_view year = text(Field::Year);
    // Only between two texts that are there: Smith, 1999 and Birds give `Smith, 1999: " Birds" `,
    // and without the author `1999: " Birds" `.
    const std::wstring_view separator = firstAuthor.empty() || year.empty() ? L"" : L", ";
    entry("DisplayName", std::wstring_view(firstAuthor), separator, year, std::wstring_view(L": \" "),
          std::wstring_view(text(Field::Title)), std::wstring_view(L"\" "));
    list("Keywords", one(text(Field::Keywords)));
    list("Language", one(text(Field::Language)));
    list("Publisher", one(text(Field::Publisher)));
    entry("RefID", text(Field::RecordNumber));
    // The table's names are plain ASCII; any other goes the long way.
    if (!std::ranges::all_of(type.name, [](char c) { return c >= ' ' && c <= '~'; }))
        return std::nullopt;
    key("RefType");
    // The check above has shown that XML can hold the name; characters such as & are still
    // escaped.
    appendString(out, "        ", type.name, true);
    entry("Title", text(Field::Title));
    entry("Year", text(Field::Year));
    out += "    </dict>\n</plist>\n";
    // One check for all the texts, since appendUtf8 reports through the shared flag.
    if (!unicode)
        return std::nullopt;
    return out;
}

} // namespace

// The long way, and the model for the plain one: each value here has its counterpart there.
QVariantMap MetadataOf(const QMRecord& record)
{
    const auto text = [&](Field field) { return QString::fromStdWString(record.GetField(field).text()); };
    const Quillmark::ReferenceType& type = typeOf(record);

    QVariantMap metadata;
    metadata["RefType"] = QString::fromStdString(type.name);
    metadata["Authors"] = QStringList{text(Field::Author)};
    QStringList contributors;
    for (const Field field : kContributors) {
        if (!text(field).isEmpty())
            contributors << text(field);
    }
    metadata["Contributors"] = contributors;
    metadata["RefID"] = text(Field::RecordNumber);
    metadata["Year"] = text(Field::Year);
    metadata["City"] = text(Field::PlacePublished);
    metadata["Keywords"] = QStringList{text(Field::Keywords)};
    metadata["Language"] = QStringList{text(Field::Language)};
    metadata["Publisher"] = QStringList{text(Field::Publisher)};
    metadata["Title"] = text(Field::Title);

    // The separator is put in with the year, which comes to the same as the three cases of the
    // plain way.
    QString displayName = QString::fromStdWString(FirstAuthor(record.GetField(Field::Author).text()));
    if (!text(Field::Year).isEmpty())
        displayName += (displayName.isEmpty() ? "" : ", ") + text(Field::Year);
    metadata["DisplayName"] = displayName + ": \" " + text(Field::Title) + "\" ";
    metadata["Abstract"] = text(Field::Abstract);

    QString contents;
    for (const Quillmark::FieldLabel& field : type.fields)
        contents += text(field.field) + ' ';
    metadata["Contents"] = contents;
    return metadata;
}

// Serves both the files written at idle and the answers to metadata requests, so that the two
// agree for the same record. A table without a Generic type makes it throw for a record whose own
// type is missing.
std::string RecordFileOf(const QMRecord& record)
{
    if (std::optional<std::string> plain = plainRecordFileOf(record))
        return std::move(*plain);
    // Starts over from the record; nothing of the plain attempt is used.
    return Platform::PropertyList::Write(MetadataOf(record)).toStdString();
}
