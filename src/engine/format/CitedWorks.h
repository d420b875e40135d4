#pragma once

#include "bibstyle/BibStyleRec.h"
#include "engine/format/FormatRequest.h"
#include "foundation/text/PersonName.h"

#include <memory>

namespace Engine {

// An initials format or none, in a byte, as a work holds two.
class MaybeInitials {
public:
    MaybeInitials() = default;
    MaybeInitials(Orvane::InitialsFormat format) : m_code(static_cast<std::int8_t>(format)) {}
    MaybeInitials(std::optional<Orvane::InitialsFormat> format)
        : m_code(format ? MaybeInitials(*format).m_code : kNone)
    {
    }

    explicit operator bool() const { return m_code != kNone; }
    Orvane::InitialsFormat value_or(Orvane::InitialsFormat none) const
    {
        return *this ? static_cast<Orvane::InitialsFormat>(m_code) : none;
    }
    void reset() { m_code = kNone; }

private:
    static constexpr std::int8_t kNone = -1;
    std::int8_t m_code = kNone;
};

// A cited work, with all that the formatter decides about it. Its members are laid out so that it takes as
// little as it can: a long list holds one for each record.
struct Work {
    // What it reads of its record: the names are views of the record's text.
    struct Read {
        const QMRecord* record = nullptr;
        std::vector<PersonName> authors;
    };
    // What a long list's works hold only while their records are lent to them (WithRecords), and what few
    // works have, held apart so that the others take a pointer for it.
    struct Rare {
        Read read;
        std::vector<Work*> group;
    };

    std::unique_ptr<Rare> rare;        // None while it would be empty.
    RefType referenceType = RefType(); // Of its record.
    int recordIndex = 0;               // Of its record in the request.
    int appearance = 0; // Its index among the works, which are in the order of their first citation.

    // From Bibliography.
    int position = 0;
    int number = 0;
    std::int16_t category = 0; // Of the style's or the document's few, and none.

    // From Disambiguate.
    std::int16_t minNames = 0; // No citation shows more names than this holds.
    int yearLetterIndex = -1;  // Of LetterOf, for a year that takes a letter.
    MaybeInitials firstAuthorInitials;
    MaybeInitials initials;

    bool listed = false;
    bool citedWithTitle = false; // From Disambiguate.

    // "a", "b"... where its year takes a letter, else empty.
    std::wstring yearLetter() const;
    RefType type() const { return referenceType; }
    // In a long list, none while the work's record isn't lent to it.
    const QMRecord* record() const { return rare ? rare->read.record : nullptr; }
    const CStyledString& field(Field id) const { return record()->GetField(id); }
    std::span<const PersonName> authors() const
    {
        return rare ? std::span<const PersonName>(rare->read.authors) : std::span<const PersonName>();
    }
    // From Bibliography: in order, all that share its entry; empty when it has one of its own.
    std::span<Work* const> group() const
    {
        return rare ? std::span<Work* const>(rare->group) : std::span<Work* const>();
    }
    void setGroup(std::vector<Work*> works);
};

struct CitedWork {
    int index = 0; // Into the request's citations.
    const Citation* citation = nullptr;
    Work* work = nullptr;
};

// Citations that stand together; never empty.
using MultipleCitation = std::vector<CitedWork>;

// Finds the works behind some of a request's citations.
class CitedWorks {
public:
    CitedWorks(const Orvane::BibStyleRec& style, const FormatRequest& request,
               std::span<const int> citations);
    // A listed work of each of the request's records, as if each were cited once, hidden, and no duplicates
    // merged; no citations.
    explicit CitedWorks(const FormatRequest& request);
    // The same for records that aren't at hand, of these types; each work holds its record only while it is
    // lent to it.
    explicit CitedWorks(std::span<const RefType> types);

    // In the order of their appearance: none once that is forgotten.
    std::span<Work* const> works() const { return m_works; }
    // Lets go of the works' order of appearance, which a long list's bibliography has taken in its own order;
    // the works stay.
    void forgetAppearance() { std::vector<Work*>().swap(m_works); }
    const std::vector<MultipleCitation>& multiples() const { return m_multiples; }
    // A work's own record and those merged into it as its duplicates, as indexes into the request.
    std::vector<int> recordsOf(const Work& work) const;

private:
    void addListed(Work work);
    Work& store(Work work);
    Work& workOf(const FormatRequest& request, int record);

    // In blocks that never move, as the works are pointed to: a million of them take no more than their size.
    std::vector<std::unique_ptr<Work[]>> m_storage;
    std::size_t m_blockSize = 0; // Of the last block.
    std::size_t m_stored = 0;    // In the last block.
    std::vector<Work*> m_works;
    std::vector<MultipleCitation> m_multiples;
    std::vector<Work*> m_byRecord; // By the index of its record.
    std::unordered_map<std::wstring, Work*> m_byDescription;
    // Of the few works that have them, in the request after its own: a long list's works have none.
    std::unordered_map<const Work*, std::vector<int>> m_duplicates;
};

// Its first author, or no one.
PersonName FirstAuthorOf(const Work& work);

// How many records a long list's works hold at a time.
inline constexpr std::size_t kRecordBatch = 500;

// Runs `use` while the works hold the records that `load` gives for them, in their order; their own come back
// after.
void WithRecords(std::span<Work* const> works, const LoadRecords& load, bool whole,
                 const std::function<void()>& use);

// Whether it stands in a note, in a style that formats those apart from the text.
bool HasFootnoteForm(const Orvane::BibStyleRec& style, const Citation& citation);

// "a" to "z", then "aa", "ab"...
std::wstring LetterOf(std::size_t index);

} // namespace Engine
