#include "engine/query/SortOrder.h"

#include "engine/core/Guard.h"
#include "engine/core/RecordView.h"
#include "engine/core/Registry.h"
#include "foundation/text/PersonName.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "foundation/text/Words.h"
#include "services/IWordListService.h"

#include <QtEndian>

using Common::UTF8ToWide;
using Quillmark::IWordListService;

namespace Engine {

namespace {

// Texts that agree in this many bytes count as equal, so that sorting by abstract is no slower than by title.
constexpr std::size_t kSignificantBytes = 256;
// Collates below every character: "Li" comes before "Li Wei", and an author alone before the same with
// others.
constexpr wchar_t kSeparator = L'\uFFFE';

SortSpec parse(std::string_view xml)
{
    SortSpec spec(SIZE_MAX);
    Require(spec.SetXML(xml), Status::Failed);
    return spec;
}

std::vector<std::wstring> stopWords(IWordListService::List list)
{
    std::vector<std::wstring> words;
    if (const auto service = Service<IWordListService>(OVServices::ServiceID::WordLists)) {
        for (const std::string& word : service->GetWords(list))
            words.push_back(UTF8ToWide(word));
    }
    return words;
}

bool isTitleField(Field field)
{
    return field == Field::Title || field == Field::SecondaryTitle || field == Field::TertiaryTitle ||
           field == Field::AlternateTitle || field == Field::ShortTitle || field == Field::TranslatedTitle;
}

std::string_view significantBytes(std::string_view text)
{
    return Common::StartOfUTF8(Common::Trim(text), kSignificantBytes);
}

// Into `wide`, which keeps its room.
void wideOf(std::string_view utf8, std::wstring& wide)
{
    if (!std::ranges::all_of(utf8, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        wide = UTF8ToWide(utf8);
        return;
    }
    wide.resize(utf8.size());
    std::ranges::copy(utf8, wide.begin());
}

// Once the text has `enough` characters, the names after it are left out, which `cut` tells. Only the lines
// that it takes are read as wide text: most of a long list of authors goes unread.
void namesForSorting(std::string_view utf8, Orvane::WordList stopWords, bool firstOnly, std::size_t enough,
                     bool& cut, std::wstring& text)
{
    const std::string_view names = significantBytes(utf8);
    text.clear();
    thread_local std::wstring wide; // Each line in turn, without a string for each.
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find_first_of("\r\n", start);
        if (end == names.npos)
            end = names.size();
        wideOf(names.substr(start, end - start), wide);
        start = end + (names.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        const std::wstring_view line = Common::Trim(std::wstring_view(wide));
        if (line.empty())
            continue;
        if (text.size() >= enough) {
            cut = true;
            break;
        }
        const PersonName name = PersonName::Parse(line);
        text.append(Orvane::WithoutLeadingStopWords(name.surname, stopWords)).push_back(kSeparator);
        text.append(name.given).push_back(kSeparator);
        if (firstOnly)
            break;
    }
}

} // namespace

bool SortOrder::SortsAsNumber(Field field)
{
    // The fields of NumberOf.
    switch (field) {
    case Field::RecordNumber:
    case Field::AddedToLibrary:
    case Field::LastUpdated:
    case Field::NumberOfAuthors:
    case Field::FileAttachments:
    case Field::Figure:
    case Field::ReadStatus:
    case Field::Rating: return true;
    default: return false;
    }
}

std::optional<std::int64_t> SortOrder::NumberOf(const RecordView& record, Field field)
{
    switch (field) {
    case Field::RecordNumber: return record.number();
    case Field::AddedToLibrary: return record.added();
    case Field::LastUpdated: return record.updated();
    case Field::NumberOfAuthors: return Common::NonEmptyLines(record.text(Field::Author)).size();
    case Field::FileAttachments:
    case Field::Figure: return Common::NonEmptyLines(record.text(field)).size();
    case Field::ReadStatus:
    case Field::Rating: return Common::ParseInteger(record.text(field)).value_or(0);
    default: return std::nullopt;
    }
}

SortOrder::SortOrder(std::string_view xml)
    : m_spec(parse(xml)),
      m_collator(Common::ToUTF8(m_spec.locale()), Collator::Case::Ignore, Collator::Digits::AsNumbers),
      m_authorStopWords(stopWords(IWordListService::List::AuthorStopWords)),
      m_titleStopWords(stopWords(IWordListService::List::TitleStopWords))
{
}

std::string SortOrder::keyOf(const RecordView& record) const
{
    bool whole = false;
    return keyStartOf(record, SIZE_MAX, whole);
}

std::string SortOrder::keyStartOf(const RecordView& record, std::size_t limit, bool& whole) const
{
    std::string bytes;
    keyStartOf(record, limit, whole, bytes);
    return bytes;
}

void SortOrder::keyStartOf(const RecordView& record, std::size_t limit, bool& whole, std::string& bytes) const
{
    bytes.clear();
    whole = false;
    for (const auto& [field, ascending] : keys()) {
        const std::size_t start = bytes.size();
        if (const auto number = NumberOf(record, field)) {
            const auto ordered = qToBigEndian(static_cast<quint64>(*number) ^ (quint64(1) << 63));
            bytes.append(reinterpret_cast<const char*>(&ordered), sizeof ordered);
        } else if (const std::size_t room = limit - start; room > kSignificantBytes * 4) {
            bytes.append(m_collator.sortKey(textOf(record, field))).push_back('\0');
        } else {
            // The first names of many fill the start of a key: parsing the rest took a fifth of a first sort.
            // Their keys' starts are the same where the first ones' has only primary weights, which no
            // separator of levels, 1, ends, as each name ends in a separator that nothing weighs beside.
            thread_local std::wstring text;
            bool cut = false;
            textOf(record, field, room, cut, text);
            m_collator.appendSortKeyStart(text, room, bytes);
            if (cut && (bytes.size() - start < room || bytes.find('\x01', start) != std::string::npos)) {
                bytes.resize(start);
                textOf(record, field, SIZE_MAX, cut, text);
                m_collator.appendSortKeyStart(text, room, bytes);
            }
            bytes.push_back('\0');
        }
        if (!ascending)
            std::transform(bytes.begin() + start, bytes.end(), bytes.begin() + start, std::bit_not());
        if (bytes.size() > limit) {
            bytes.resize(limit);
            return;
        }
    }
    whole = true;
}

std::wstring SortOrder::textOf(const RecordView& record, Field field) const
{
    bool cut = false;
    std::wstring text;
    textOf(record, field, SIZE_MAX, cut, text);
    return text;
}

void SortOrder::textOf(const RecordView& record, Field field, std::size_t enough, bool& cut,
                       std::wstring& text) const
{
    if (field == Field::ReferenceType) {
        text = UTF8ToWide(m_typeNames.of(record.type()));
    } else if (field == Field::RecordNumber) {
        text = std::to_wstring(record.number());
    } else if (field == Field::FirstAuthor) {
        namesForSorting(record.text(Field::Author), m_authorStopWords, true, enough, cut, text);
    } else if (IsAuthorField(field)) {
        namesForSorting(record.text(field), m_authorStopWords, false, enough, cut, text);
    } else {
        wideOf(significantBytes(record.text(field)), text);
        if (isTitleField(field))
            text.erase(0, text.size() - Orvane::WithoutLeadingStopWords(text, m_titleStopWords).size());
    }
}

std::string SortOrder::fingerprint() const
{
    // The key of a sample changes with the system's locale, which stands in for an empty one, and with ICU.
    std::string text = Common::ToUTF8(m_spec.locale()) + '|' + m_collator.sortKey(L"aäåçchñöøz");
    for (const auto& [field, ascending] : keys()) {
        text += (ascending ? '+' : '-') + std::to_string(static_cast<int>(field));
        for (int type = 0; field == Field::ReferenceType && type <= static_cast<int>(RefType::UserType3);
             ++type)
            text.append("|").append(m_typeNames.of(RefType{type}));
    }
    return text + Common::ToUTF8(Common::Join(m_authorStopWords, L"|") + L'\n' +
                                 Common::Join(m_titleStopWords, L"|"));
}

template <class Key>
std::vector<std::uint32_t> orderOf(std::span<const Key> keys)
{
    // Most comparisons are settled by the first bytes, which lie side by side here.
    struct Entry {
        std::array<quint64, 2> head{};
        std::uint32_t position = 0;
    };
    std::vector<Entry> entries(keys.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        Entry& entry = entries[i];
        keys[i].copy(reinterpret_cast<char*>(entry.head.data()), sizeof entry.head);
        entry = {{qFromBigEndian(entry.head[0]), qFromBigEndian(entry.head[1])}, i};
    }
    std::ranges::sort(entries, [&](const Entry& a, const Entry& b) {
        if (a.head[0] != b.head[0] || a.head[1] != b.head[1])
            return a.head[0] != b.head[0] ? a.head[0] < b.head[0] : a.head[1] < b.head[1];
        const int order = std::string_view(keys[a.position]).compare(keys[b.position]);
        return order != 0 ? order < 0 : a.position < b.position;
    });

    std::vector<std::uint32_t> positions(entries.size());
    std::ranges::transform(entries, positions.begin(), &Entry::position);
    return positions;
}

std::vector<std::uint32_t> OrderOf(std::span<const std::string> keys)
{
    return orderOf(keys);
}

std::vector<std::uint32_t> OrderOf(std::span<const std::string_view> keys)
{
    return orderOf(keys);
}

} // namespace Engine
