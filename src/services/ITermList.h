#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"
#include "services/ReferenceTypeID.h"
#include "services/Status.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

struct Term {
    static constexpr std::size_t kMaxLength = 255; // In characters.

    std::string text;                              // A journal's full name.
    std::array<std::string, 3> abbreviations = {}; // Only journals have them.

    bool operator==(const Term&) const = default;
};

// What separates the terms in a field, besides line breaks. Name and journal lists use none.
struct TermDelimiters {
    enum : int { Comma = 1, Semicolon = 2, Slash = 4, Backslash = 8, Hyphen = 16, Period = 32 };

    int bits = Semicolon | Backslash;
    std::string custom = {};

    bool operator==(const TermDelimiters&) const = default;
};

// One term list of a library. No two terms differ only in letter case. Each change is one transaction.
// Once the list is deleted or its library closed, it is empty and changes fail.
class ITermList : public Orvane::IBase {
public:
    virtual std::string GetName() const = 0;
    virtual Status Rename(std::string_view name) = 0;
    virtual bool IsJournalList() const = 0;
    // A journal list applies only to the types whose Secondary Title is a periodical.
    virtual bool AppliesToReferenceType(RefType type) const = 0;
    // A list of names takes its terms from lines, as a journal list does; neither uses delimiters.
    virtual bool IsAuthorList() const = 0;
    virtual TermDelimiters GetDelimiters() const = 0;
    virtual Status SetDelimiters(const TermDelimiters& delimiters) = 0;

    // In the order of linking, which for a journal list is that of its columns.
    virtual std::vector<Field> GetLinkedFields() const = 0;
    // Takes the field from any other list.
    virtual Status LinkField(Field field) = 0;

    // Indexes follow the alphabetical order. The first use of one after a change reads the whole list.
    virtual int GetTermCount() const = 0;
    virtual Term GetTerm(int index) const = 0;
    // The indexes of at most `count` terms whose column (0 the text, 1 to 3 a journal's abbreviations) has
    // most characters, the longest first: what a window measures to be as wide as its list.
    virtual std::vector<int> GetLongestTerms(int column, int count) const = 0;
    // The term that a text is, or else the first that sorts after it: for type-ahead.
    virtual std::optional<int> FindTerm(std::string_view text) const = 0;
    // By its full name or any abbreviation, whatever the case and the full stops. Cheap.
    virtual std::optional<Term> FindJournal(std::string_view name) const = 0;

    // Whether it is fit to be a term, and is none yet unless it is the one being replaced.
    virtual bool CanAddTerm(const Term& term, std::string_view replacing = {}) const = 0;
    // Passes over those that CanAddTerm refuses.
    virtual Status AddTerms(std::span<const Term> terms, int& added) = 0;
    virtual Status ReplaceTerm(std::string_view oldText, const Term& term) = 0;
    // The progress, which may be null, is told of no steps: it shows that the work goes on.
    virtual Status DeleteTerms(std::span<const int> indexes, OVServices::IProgress* progress) = 0;

    // A term file is text with one term to a line, and tabs between a journal's columns.
    virtual Status ImportTerms(std::string_view path, OVServices::IProgress* progress, int& added) = 0;
    virtual Status ExportTerms(std::string_view path) = 0;
    // For a journal list the fields stand for its columns, and an unused one may be Field::None.
    virtual Status AddTermsFromRecords(const OVServices::IRecordList& records, std::span<const Field> fields,
                                       OVServices::IProgress* progress, int& added) = 0;
};

} // namespace Quillmark
