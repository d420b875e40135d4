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

std::wstring significantPart(std::string_view text)
{
    return UTF8ToWide(Common::StartOfUTF8(Common::Trim(text), kSignificantBytes));
}

// Once the text has `enough` characters, the names after it are left out, which `cut` tells.
std::wstring namesForSorting(std::wstring_view names, Orvane::WordList stopWords, bool firstOnly,
                             std::size_t enough, bool& cut)
{
    std::wstring text;
    text.reserve(names.size());
    for (const std::wstring_view line : Common::NonEmptyLines(names)) {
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
    return text;
}

std::optional<std::int64_t> numberOf(const RecordView& record, Field field)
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

} // namespace

bool SortOrder::SortsAsNumber(Field field)
{
    // The fields of numberOf.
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
    whole = false;
    for (const auto& [field, ascending] : keys()) {
        const std::size_t start = bytes.size();
        if (const auto number = numberOf(record, field)) {
            const auto ordered = qToBigEndian(static_cast<quint64>(*number) ^ (quint64(1) << 63));
            bytes.append(reinterpret_cast<const char*>(&ordered), sizeof ordered);
        } else if (const std::size_t room = limit - start; room > kSignificantBytes * 4) {
            bytes.append(m_collator.sortKey(textOf(record, field))).push_back('\0');
        } else {
            // The first names of many fill the start of a key: parsing the rest took a fifth of a first sort.
            // Their keys' starts are the same where the first ones' has only primary weights, which no
            // separator of levels, 1, ends, as each name ends in a separator that nothing weighs beside.
            bool cut = false;
            std::string key = m_collator.sortKeyStart(textOf(record, field, room, cut), room);
            if (cut && (key.size() < room || key.find('\x01') != std::string::npos))
                key = m_collator.sortKeyStart(textOf(record, field), room);
            bytes.append(key).push_back('\0');
        }
        if (!ascending)
            std::transform(bytes.begin() + start, bytes.end(), bytes.begin() + start, std::bit_not());
        if (bytes.size() > limit) {
            bytes.resize(limit);
            return bytes;
        }
    }
    whole = true;
    return bytes;
}

std::wstring SortOrder::textOf(const RecordView& record, Field field) const
{
    bool cut = false;
    return textOf(record, field, SIZE_MAX, cut);
}

std::wstring SortOrder::textOf(const RecordView& record, Field field, std::size_t enough, bool& cut) const
{
    if (field == Field::ReferenceType)
        return UTF8ToWide(m_typeNames.of(record.type()));
    if (field == Field::RecordNumber)
        return std::to_wstring(record.number());
    if (field == Field::FirstAuthor)
        return namesForSorting(significantPart(record.text(Field::Author)), m_authorStopWords, true, enough,
                               cut);
    std::wstring text = significantPart(record.text(field));
    if (IsAuthorField(field))
        return namesForSorting(text, m_authorStopWords, false, enough, cut);
    if (isTitleField(field))
        text.erase(0, text.size() - Orvane::WithoutLeadingStopWords(text, m_titleStopWords).size());
    return text;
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
