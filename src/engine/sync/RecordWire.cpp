/*
 * Moves a reference between the library's RecordDraft and the chunk that the sync service carries,
 * and tells which side changed what. Fill writes a chunk; Apply, ApplyFields and ApplyMarkers take
 * all, chosen or only the marker fields back. FieldSums keeps a compact trace of a chunk's texts,
 * which CompareFields later reads to sort differing fields into those that the server changed and
 * those that both sides did. Comparisons, sums and hashes walk the same fields in the same order
 * through ForEachContent, over texts cleaned by the same rule, so both sides can be held against
 * each other.
 */
#include "engine/sync/RecordWire.h"

#include "engine/store/files/FileLink.h"
#include "foundation/files/CRC32.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"

#include <algorithm>
#include <functional>
#include <map>

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace Engine::RecordWire {

namespace {

// The fields that travel, in the order in which they are written.
constexpr int kSynced[] = {4,  3,  41, 71, 72, 25, 44, 13, 63, 64, 48, 59, 62, 7,  45, 66, 33,
                           49, 65, 14, 16, 51, 5,  17, 26, 53, 61, 60, 52, 24, 23, 56, 50, 38,
                           47, 12, 43, 6,  54, 57, 46, 18, 19, 20, 21, 22, 40, 58, 67, 15, 39};

// The names of the fields in the style runs; a field's first entry is the one that is read.
constexpr std::pair<int, const char*> kStyleNames[] = {
    {4, "author"},
    {41, "year"},
    {3, "title"},
    {14, "secondary_authors"},
    {13, "secondary_title"},
    {16, "place_published"},
    {17, "publisher"},
    {12, "volume"},
    {38, "number_of_volumes"},
    {15, "number"},
    {39, "pages"},
    {50, "section"},
    {24, "tertiary_authors"},
    {23, "tertiary_title"},
    {44, "edition"},
    {5, "date"},
    {43, "type_of_work"},
    {57, "subsidiary_authors"},
    {47, "short_title"},
    {46, "alternate_title"},
    {26, "isbn"},
    {59, "electronic_resource_number"},
    {51, "original_publication"},
    {52, "reprint_edition"},
    {53, "reviewed_item"},
    {18, "custom_1"},
    {19, "custom_2"},
    {20, "custom_3"},
    {21, "custom_4"},
    {22, "custom_5"},
    {40, "custom_6"},
    {58, "custom_7"},
    {67, "last_modified_date"},
    {49, "accession_number"},
    {48, "call_number"},
    {45, "label"},
    {7, "keywords"},
    {25, "abstract"},
    {6, "notes"},
    {64, "research_notes"},
    {33, "url"},
    {34, "link_to_pdf"},
    {56, "caption"},
    {66, "access_date"},
    {60, "translated_author"},
    {61, "translated_title"},
    {62, "name_of_database"},
    {63, "database_provider"},
    {65, "language"},
    {51, "last_updated"},
};

constexpr std::pair<const char*, std::uint16_t> kFlags[] = {{"bold", Face::Bold},
                                                            {"italic", Face::Italic},
                                                            {"underline", Face::Underline},
                                                            {"smallcaps", Face::SmallCaps}};
// Face bits outside this mask aren't sent, and a run that has only such bits counts as plain.
constexpr std::uint16_t kShownFaces =
    Face::Bold | Face::Italic | Face::Underline | Face::SmallCaps | Face::Superscript | Face::Subscript;

// The two markers travel in members of their own in the chunk, not in its field map, and stay out
// of the content that is compared.
bool IsMarker(int field)
{
    return field == static_cast<int>(Field::ReadStatus) || field == static_cast<int>(Field::Rating);
}

// Null for a field that has no name here; Styled then leaves its text plain.
const char* StyleName(int field)
{
    for (const auto& [id, name] : kStyleNames)
        if (id == field)
            return name;
    return nullptr;
}

std::string StyleRuns(const RecordDraft& record)
{
    std::string out;
    for (const auto& [id, name] : kStyleNames) {
        const CStyledString text = record.styledText(static_cast<Field>(id));
        std::string runs;
        int start = 0;
        for (const CStyleRunElement& run : text.runs()) {
            const std::uint16_t face = run.style.face & kShownFaces;
            if (face) {
                runs += "<run start=\"" + std::to_string(start) + "\" length=\"" +
                        std::to_string(run.length) + "\"";
                for (const auto& [flag, bit] : kFlags)
                    if (face & bit)
                        runs += std::string(" ") + flag + "=\"1\"";
                // A run gets one position attribute, so superscript wins where both bits are set.
                if (face & Face::Superscript)
                    runs += " position=\"super\"";
                else if (face & Face::Subscript)
                    runs += " position=\"sub\"";
                runs += "></run>";
            }
            // Plain runs count too, since starts are measured from the beginning of the text: four
            // plain characters and then seven in italics give a run with start 4 and length 7.
            start += run.length;
        }
        if (!runs.empty())
            out += std::string("<field id=\"") + name + "\"><runs>" + runs + "</runs></field>";
    }
    // Without a styled field the result is an empty text, not an empty element, so those who apply
    // the chunk skip the parsing.
    return out.empty() ? out : "<fields>" + out + "</fields>";
}

// As the server wrote them, which are checked against the text before anything narrows them.
struct Run {
    long start = 0, length = 0;
    TextStyle style;
};

// The text with the runs that the style runs give it; plain when they don't fit it, overlap or can't be read.
CStyledString Styled(const std::wstring& text, const Orvane::CXMLTree* runs, int field)
{
    const char* name = StyleName(field);
    // A tree that couldn't be parsed tests false and ends here as plain text, like a missing one.
    if (!runs || !*runs || !name || text.empty())
        return CStyledString(text);
    std::vector<Run> read;
    for (const Orvane::CElement& element : runs->root().children(L"field")) {
        if (element.attribute(L"id") != UTF8ToWide(name))
            continue;
        for (const Orvane::CElement& each : element.child(L"runs").children(L"run")) {
            const Orvane::CAttributes& attributes = each.attributes();
            Run run{attributes.number(L"start"), attributes.number(L"length")};
            for (const auto& [flag, bit] : kFlags)
                if (attributes.contains(UTF8ToWide(flag)))
                    run.style.face |= bit;
            if (attributes.contains(L"position"))
                run.style.face |=
                    attributes.value(L"position") == L"sub" ? Face::Subscript : Face::Superscript;
            // Clamped before it is narrowed to 16 bits: 70000 becomes 1000, where the bare cast
            // would give 4464.
            run.style.size =
                static_cast<std::uint16_t>(std::clamp<long>(attributes.number(L"size"), 0, 1000));
            read.push_back(run);
        }
        break;
    }
    // The check below holds each run against the end of the one before it, which finds overlaps
    // only in sorted order.
    std::ranges::sort(read, {}, &Run::start);
    const auto length = static_cast<long>(text.size());
    long end = 0;
    CStyledString styled;
    for (const Run& run : read) {
        // As end starts at 0, the first test catches a negative start as well as an overlap: after
        // a run of 0 to 3, one that starts at 2 makes the whole text plain. The last test
        // subtracts instead of adding start and length, so a huge length from the server can't
        // overflow; the test before it keeps the difference from going negative.
        if (run.start < end || run.length < 0 || run.start > length || run.length > length - run.start)
            return CStyledString(text);
        // The gap before a run goes in unstyled, so that the pieces join up to exactly the given
        // text.
        styled.AddStyledText(std::wstring_view(text).substr(end, run.start - end), {});
        styled.AddStyledText(std::wstring_view(text).substr(run.start, run.length), run.style);
        end = run.start + run.length;
    }
    styled.AddStyledText(std::wstring_view(text).substr(end), {});
    return styled;
}

// A character that XML can carry.
bool TravelsAsItIs(std::uint32_t code)
{
    // Surrogates, 0xD800 to 0xDFFF, fail the test, so a character above 0xFFFF passes only when it
    // is a single wchar_t.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Appends the UTF-8 of the text as it travels (`WireText`).
void AppendWireUtf8(std::string& out, std::wstring_view text)
{
    const std::size_t from = out.size();
    // Room for the longest case, four bytes to each character, so the loop can write without
    // checks; the last line cuts off what wasn't used.
    out.resize(from + 4 * text.size());
    char* end = out.data() + from;
    for (const wchar_t each : text) {
        auto code = static_cast<std::uint32_t>(each);
        // The subtraction is unsigned, so codes below 0x20 wrap round to huge values and fail this
        // single test: a tab, 0x9, gives 0xFFFFFFE9.
        if (code - 0x20 < 0x60) { // Printable ASCII, most of any text.
            *end++ = static_cast<char>(code);
            continue;
        }
        if (!TravelsAsItIs(code))
            code = ' ';
        // Tab, line feed and carriage return, and the space put in for a character that can't
        // travel, come here, as the short cut above was tested on the original code. For a
        // two-byte case, 0xE9 becomes 0xC3 0xA9.
        if (code < 0x80) {
            *end++ = static_cast<char>(code);
        } else if (code < 0x800) {
            *end++ = static_cast<char>(0xC0 | (code >> 6));
            *end++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *end++ = static_cast<char>(0xE0 | (code >> 12));
            *end++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *end++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *end++ = static_cast<char>(0xF0 | (code >> 18));
            *end++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *end++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *end++ = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// A field that the chunk doesn't have reads as an empty text, so absent and empty are the same to
// those who compare or apply.
std::wstring ChunkText(const QMWebSync::CSyncChunk& chunk, int field)
{
    if (field == static_cast<int>(Field::ReadStatus))
        return UTF8ToWide(chunk.hasBeenRead);
    if (field == static_cast<int>(Field::Rating))
        return UTF8ToWide(chunk.userRating);
    const auto found = chunk.fields.find(field);
    return found == chunk.fields.end() ? std::wstring() : WireText(found->second);
}

// The fields that the user settles in a conflict: what travels but the markers and the figure's caption,
// which goes with the figure.
bool IsContent(int field)
{
    return !IsMarker(field) && field != static_cast<int>(Field::Caption);
}

constexpr int kAttachments = static_cast<int>(Field::FileAttachments);

// Each field of the content, in order: those that travel as they are, and then the attachments, of which the
// addresses elsewhere travel.
void ForEachContent(const std::function<void(int)>& each)
{
    // The order is part of the result of FieldSums and HashOf. Two hashes can be compared only
    // because both sides are walked in this one order.
    for (const int field : kSynced)
        if (IsContent(field))
            each(field);
    each(kAttachments);
}

// A field's text as the record sends it.
std::wstring RecordText(const RecordDraft& record, int field)
{
    const std::string_view text = record.text(static_cast<Field>(field));
    // Cleaned as Fill cleans it before sending. Otherwise a record with a control character in it
    // would differ from its own chunk, which has a space there.
    return WireText(UTF8ToWide(field == kAttachments ? FileLink::ElsewhereIn(text) : std::string(text)));
}

// The chunk's text of the field, with its styles; of the attachments, the library's own files stay, and the
// addresses elsewhere are the chunk's, where the first of those that they replace was.
void TakeText(const QMWebSync::CSyncChunk& chunk, RecordDraft& record, int field,
              const Orvane::CXMLTree* runs)
{
    if (field != kAttachments) {
        record.setStyledText(static_cast<Field>(field), Styled(ChunkText(chunk, field), runs, field));
        return;
    }
    std::vector<FileLink> links =
        FileLink::AllIn(Field::FileAttachments, record.text(Field::FileAttachments));
    // The position stays right after the erasure below, as every link before the first one
    // elsewhere is kept.
    const std::ptrdiff_t first = std::ranges::find_if(links, &FileLink::isElsewhere) - links.begin();
    const std::ptrdiff_t at =
        std::erase_if(links, [](const FileLink& link) { return link.isElsewhere(); }) > 0 ? first
                                                                                          : std::ssize(links);
    const std::vector<FileLink> elsewhere =
        FileLink::AllIn(Field::FileAttachments, ToUTF8(ChunkText(chunk, kAttachments)));
    // With the links file A, web X, file B, web Y and a chunk that has P and Q, first is 1, the
    // erasure leaves A and B, and the result is A, P, Q, B. Where the record had no address
    // elsewhere, the chunk's go to the end.
    links.insert(links.begin() + at, elsewhere.begin(), elsewhere.end());
    record.setText(Field::FileAttachments, FileLink::FieldText(links));
}

std::string ChunkType(const QMWebSync::CSyncChunk& chunk)
{
    return std::to_string(chunk.referenceType);
}

std::string RecordType(const RecordDraft& record)
{
    return std::to_string(static_cast<int>(record.type));
}

std::uint32_t Sum(std::string_view text)
{
    return CRC32(0, text);
}

// Five bytes to a field that has a text: its number and the CRC-32 of its UTF-8.
void AddSum(std::string& sums, int field, std::string_view text)
{
    // An empty text leaves no entry, and CompareFields reads a missing entry as an empty text.
    if (text.empty())
        return;
    const std::uint32_t sum = Sum(text);
    sums += static_cast<char>(field);
    // Lowest byte first, independent of the machine: the sum 0x12345678 is stored as 78 56 34 12.
    // ReadSums has to take the bytes in the same order.
    for (int shift = 0; shift < 32; shift += 8)
        sums += static_cast<char>((sum >> shift) & 0xff);
}

std::map<int, std::uint32_t> ReadSums(std::string_view sums)
{
    std::map<int, std::uint32_t> read;
    // Entries have a fixed size of five bytes and no separator; an incomplete one at the end is
    // ignored.
    for (std::size_t at = 0; at + 5 <= sums.size(); at += 5) {
        std::uint32_t sum = 0;
        // The cast to unsigned char comes first because char may be signed: a byte of 0x80 would
        // otherwise widen to 0xFFFFFF80 and spoil the higher bytes of the sum.
        for (int byte = 0; byte < 4; ++byte)
            sum |= static_cast<std::uint32_t>(static_cast<unsigned char>(sums[at + 1 + byte])) << (8 * byte);
        read[static_cast<unsigned char>(sums[at])] = sum;
    }
    return read;
}

} // namespace

std::string FieldSums(const QMWebSync::CSyncChunk& chunk)
{
    std::string sums;
    // The type's text has at least one digit, so this entry is written even for a chunk without
    // fields. The result is therefore not empty, and CompareFields can take empty sums to mean
    // that there are none.
    AddSum(sums, static_cast<int>(Field::ReferenceType), ChunkType(chunk));
    // Each field's text as UTF-8, as it travels, into the same bytes: a copy of it made wide and then narrow
    // for each field was most of the time that storing a batch's answer took.
    std::string text;
    ForEachContent([&](int field) {
        text.clear();
        // The bytes must be the same as ToUTF8 of ChunkText gives, because CompareFields sums that
        // text and holds it against the sum stored here.
        if (const auto found = chunk.fields.find(field); found != chunk.fields.end() && !IsMarker(field))
            AppendWireUtf8(text, found->second);
        else
            text = ToUTF8(ChunkText(chunk, field));
        AddSum(sums, field, text);
    });
    return sums;
}

FieldChanges CompareFields(const QMWebSync::CSyncChunk& chunk, const RecordDraft& record,
                           std::string_view sums, std::string_view sent)
{
    const std::map<int, std::uint32_t> synced = ReadSums(sums), went = ReadSums(sent);
    // A text as the sums have it: an empty one has none.
    const auto as = [](const std::map<int, std::uint32_t>& in, int field, std::string_view text) {
        // An empty text matches a missing entry. That is why the callers below test for empty sums
        // first: without that, an empty server text would seem unchanged against sums that were
        // never taken.
        const auto found = in.find(field);
        return text.empty() ? found == in.end() : found != in.end() && found->second == Sum(text);
    };
    FieldChanges changes;
    // Say the text last synced was A. Server B and local A goes to theirs; server B and local C
    // goes to both; server A and local C goes to neither, as only the library changed it. If C was
    // sent, the server has C and the library now has D, the sent sums match C and the field again
    // goes to neither.
    const auto compare = [&](int field, const std::string& server, const std::string& local) {
        if (server == local)
            return;
        // The library's own text on the server, its answer lost, is what this library changed since. One
        // that neither side had: the other side may have changed it from the text last synced while the
        // library's never reached it, and a local text other than that one is in conflict with it.
        const bool serverChanged =
            (sums.empty() || !as(synced, field, server)) && (sent.empty() || !as(went, field, server));
        const bool localChanged = sums.empty() || !as(synced, field, local);
        // A field that the server didn't change is left out even though the texts differ, so
        // applying the lists leaves the library's newer text alone.
        if (serverChanged)
            (localChanged ? changes.both : changes.theirs).push_back(static_cast<Field>(field));
    };
    ForEachContent([&](int field) {
        compare(field, ToUTF8(ChunkText(chunk, field)), ToUTF8(RecordText(record, field)));
    });
    compare(static_cast<int>(Field::ReferenceType), ChunkType(chunk), RecordType(record));
    return changes;
}

void ApplyFields(const QMWebSync::CSyncChunk& chunk, RecordDraft& record, std::span<const Field> fields)
{
    // Parsed once for all the fields, and only when the chunk has styles; without them the fields
    // become plain text.
    std::optional<Orvane::CXMLTree> runs;
    if (!chunk.styleRun.empty())
        runs.emplace(ToUTF8(chunk.styleRun));
    for (const Field field : fields) {
        if (field == Field::ReferenceType)
            record.setText(Field::ReferenceType, ChunkType(chunk));
        else
            TakeText(chunk, record, static_cast<int>(field), runs ? &*runs : nullptr);
    }
}

std::wstring WireText(std::wstring_view text)
{
    std::wstring clean(text);
    MakeWireText(clean);
    return clean;
}

void MakeWireText(std::wstring& text)
{
    // One character is put in for one, so the length stays the same and the style runs, which
    // count positions in the text, still fit.
    for (wchar_t& c : text)
        if (!TravelsAsItIs(static_cast<std::uint32_t>(c)))
            c = L' ';
}

void Fill(QMWebSync::CSyncChunk& chunk, const RecordDraft& record)
{
    chunk.referenceType = static_cast<int>(record.type);
    // Empty texts aren't entered below, so a chunk that is used again must first lose its old
    // fields, or a field since emptied would keep its former text.
    chunk.fields.clear();
    for (const int field : kSynced) {
        if (IsMarker(field))
            continue;
        const std::string_view text = record.text(static_cast<Field>(field));
        if (!text.empty())
            MakeWireText(chunk.fields[field] = UTF8ToWide(text));
    }
    if (const std::string elsewhere = FileLink::ElsewhereIn(record.text(Field::FileAttachments));
        !elsewhere.empty())
        MakeWireText(chunk.fields[static_cast<int>(Field::FileAttachments)] = UTF8ToWide(elsewhere));
    // The markers are set even when they are empty, which Apply and ApplyMarkers take as no value
    // given.
    chunk.hasBeenRead = std::string(record.text(Field::ReadStatus));
    chunk.userRating = std::string(record.text(Field::Rating));
    chunk.styleRun = UTF8ToWide(StyleRuns(record));
}

void Apply(const QMWebSync::CSyncChunk& chunk, RecordDraft& record)
{
    // A type of 0 leaves the record's own type in place.
    if (chunk.referenceType != 0)
        record.setText(Field::ReferenceType, std::to_string(chunk.referenceType));
    std::optional<Orvane::CXMLTree> runs;
    if (!chunk.styleRun.empty())
        runs.emplace(ToUTF8(chunk.styleRun));
    for (const int field : kSynced) {
        // Only the markers are kept when the chunk has no value for them. Any other synced field
        // missing from the chunk is emptied in the record, so the chunk has to be a complete one.
        if (IsMarker(field) && ChunkText(chunk, field).empty())
            continue;
        record.setStyledText(static_cast<Field>(field),
                             Styled(ChunkText(chunk, field), runs ? &*runs : nullptr, field));
    }
    // The attachments go through TakeText, not the loop's plain replacement, because the record's
    // links to its own files must remain.
    TakeText(chunk, record, kAttachments, runs ? &*runs : nullptr);
}

void ApplyMarkers(const QMWebSync::CSyncChunk& chunk, RecordDraft& record)
{
    if (!chunk.hasBeenRead.empty())
        record.setText(Field::ReadStatus, chunk.hasBeenRead);
    if (!chunk.userRating.empty())
        record.setText(Field::Rating, chunk.userRating);
}

// Compares texts and type but not styles: a title that differs only in its italics isn't listed,
// and ContentDiffers gives false for it.
std::vector<Field> DifferingFields(const QMWebSync::CSyncChunk& chunk, const RecordDraft& record)
{
    std::vector<Field> differing;
    ForEachContent([&](int field) {
        if (ChunkText(chunk, field) != RecordText(record, field))
            differing.push_back(static_cast<Field>(field));
    });
    if (chunk.referenceType != static_cast<int>(record.type))
        differing.push_back(Field::ReferenceType);
    return differing;
}

namespace {

std::size_t HashOf(int type, const std::function<std::wstring(int)>& textOf)
{
    std::wstring key = std::to_wstring(type);
    // The separator, 0x1F, is a character that can't travel and is turned into a space in cleaned
    // texts, so it can't occur inside one. Without it, the neighbouring fields "ab" and "c" would
    // give the same key as "a" and "bc".
    ForEachContent([&](int field) { key.append(1, L'\x1f').append(textOf(field)); });
    // The standard promises equal results from std::hash only within one run of the program, so
    // the value isn't one to store. Equal hashes don't prove equal content either; ContentDiffers
    // does the exact comparison.
    return std::hash<std::wstring>{}(key);
}

} // namespace

std::size_t ContentHash(const QMWebSync::CSyncChunk& chunk)
{
    return HashOf(chunk.referenceType, [&](int field) { return ChunkText(chunk, field); });
}

std::size_t ContentHash(const RecordDraft& record)
{
    return HashOf(static_cast<int>(record.type), [&](int field) { return RecordText(record, field); });
}

bool ContentDiffers(const QMWebSync::CSyncChunk& chunk, const RecordDraft& record)
{
    return !DifferingFields(chunk, record).empty();
}

} // namespace Engine::RecordWire
