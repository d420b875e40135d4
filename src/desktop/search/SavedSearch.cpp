/*
 * Keeps a search in a file as a tagged archive and reads it back. A header names the kind of file,
 * and one block after it holds the options and the terms, in which fields go by their local
 * numbers. Damage found while loading is thrown as an exception, which ReadSavedSearch turns into
 * false. Loading works on a copy, so the caller's search changes when the whole block has been
 * read and not before.
 */
#include "desktop/search/SavedSearch.h"

#include "foundation/archive/TPersist.h"
#include "foundation/files/CFileUtils.h"
#include "services/LocalNumbering.h"

namespace Orvane {

template <>
struct TPersist<Field> {
    static void Store(CTaggedArchive& archive, int tag, Field field)
    {
        archive.StoreScalar(tag, MapField::GlobaltoQM(field));
    }
    // A field without a local number comes back as None, and is known by its name.
    static void Load(CTaggedArchive& archive, Field& field)
    {
        field = MapField::QMtoGlobal(archive.LoadScalar());
    }
};

template <>
struct TPersist<SearchTerm> : TPersistRecord<SearchTerm> {
    // A tag is what ties a stored value to its member. Were 2058 given to another member, files
    // already written would load their field number into it.
    static void members(auto& member, auto& term)
    {
        member(2062, term.value);
        member(2059, term.fieldName);
        member(2058, term.field);
        member(2061, term.comparisonText);
        member(2060, term.comparison);
        member(2057, term.joint);
    }

    // The file has only the joint's code, but queries are made of its text. A code that joins nothing is
    // damage.
    static void didLoad(int, SearchTerm& term)
    {
        using enum SearchOp;
        if (term.joint != And && term.joint != Or && term.joint != Not && term.joint != Omit)
            throw CTaggedArchiveException();
        term.jointText = Common::CSearchOps::get_string(term.joint);
    }
};

template <>
struct TPersist<std::vector<SearchTerm>> {
    static constexpr int kTermTag = 2056;
    // Far more than the search rows allow. Each term becomes a row of widgets.
    static constexpr std::size_t kMaxTerms = 100;

    static void Store(CTaggedArchive& archive, int tag, const std::vector<SearchTerm>& terms)
    {
        MemberStorer{archive}(tag, terms, ElementTag{kTermTag});
    }

    static void Load(CTaggedArchive& archive, std::vector<SearchTerm>& terms)
    {
        // The search loaded into may have terms of its own, which those of the file replace rather
        // than join.
        terms.clear();
        MemberLoader{archive}(archive.CurrentTag(), terms, ElementTag{kTermTag});
        // A file with 100 terms loads, and one with 101 is refused as a whole.
        if (terms.size() > kMaxTerms)
            throw CTaggedArchiveException();
    }
};

template <>
struct TPersist<SearchSpec> : TPersistRecord<SearchSpec> {
    static void members(auto& member, auto& spec)
    {
        member(2049, spec.matchCase);
        member(2050, spec.matchWholeWords);
        member(2051, spec.useIndexes);
        member(2052, spec.fourthOption);
        member(2053, spec.mode);
        member(2055, spec.terms);
    }
};

} // namespace Orvane

namespace {

using Orvane::CTaggedArchive;

constexpr CTaggedArchive::Header kHeader{0x514D524B, 0x514D5353};        // "QMRK", "QMSS"
// Accepted when reading, while WriteSavedSearch writes kHeader.
constexpr CTaggedArchive::Header kEarlierHeader{0x4F564654, 0x514D5353}; // "OVFT", "QMSS"
constexpr int kSearchTag = 2048;
// 1,048,576 bytes, and a file of just that size is still read.
constexpr std::int64_t kMaxFileSize = 1 << 20;

} // namespace

bool WriteSavedSearch(const CPath& file, const SearchSpec& spec)
{
    CTaggedArchive archive;
    archive.WriteHeader(kHeader);
    Orvane::StoreBlock(archive, kSearchTag, spec);
    return CFileUtils::write(file, archive.bytes());
}

bool ReadSavedSearch(const CPath& file, SearchSpec& spec)
{
    // The size is asked first, so that a huge file isn't brought into memory. One that is too
    // large ends as nullopt, just as a failed read does.
    auto bytes = CFileUtils::size(file) <= kMaxFileSize ? CFileUtils::read(file) : std::nullopt;
    // An empty file has a value without bytes and answers true, while nullopt answers false.
    if (!bytes || bytes->empty())
        return bytes.has_value();
    try {
        CTaggedArchive archive(std::move(*bytes));
        if (const auto header = archive.ReadHeader(); header != kHeader && header != kEarlierHeader)
            return false;
        // Starting from the caller's search keeps the values that the file lacks, and an exception
        // halfway through leaves `spec` as it was.
        SearchSpec loaded = spec;
        Orvane::LoadBlock(archive, loaded);
        spec = std::move(loaded);
        return true;
    } catch (const Orvane::CTaggedArchiveException&) {
        return false;
    }
}
