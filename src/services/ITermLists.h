#pragma once

#include "services/IDatabase.h"
#include "services/ITermList.h"

#include <functional>

namespace Quillmark {

// The term lists of one library, in the order of their creation. A new library has Authors, Journals and
// Keywords. Saving or importing a record can add the terms of its linked fields to them.
class ITermLists : public Orvane::IBase {
public:
    static constexpr int kMaxLists = 31;
    static constexpr std::size_t kMaxNameLength = 31;

    virtual int GetListCount() const = 0;
    // These three answer null when there is no such list. Names compare without regard to case.
    virtual CBasePtr<ITermList> GetListAt(int index) const = 0;
    virtual CBasePtr<ITermList> GetListByName(std::string_view name) const = 0;
    virtual CBasePtr<ITermList> GetListForField(Field field) const = 0;

    virtual Status CreateList(std::string_view name, bool journalList, CBasePtr<ITermList>& list) = 0;
    virtual Status DeleteList(std::string_view name) = 0;
    virtual Status UnlinkField(Field field) = 0;

    // The terms of each record of a list in each of `fields`, for a subject bibliography: a name field's
    // lines when `splitNames`, another field's pieces between lines and the delimiters of its list of this
    // library when `splitOthers`, and else the field's whole text. Blank pieces are left out. `take` gets
    // each record's place in the list and its terms, in the list's order, on the calling thread, and answers
    // false to stop; a record that has gone is passed over. The records are read in the order that they lie,
    // on several threads, while the calling thread serves the window through `progress` (a step's, whose bar
    // the caller moves; it may be null): a cancel heard there stops as `take`'s false does.
    using FieldTerms = std::vector<std::vector<std::string>>;
    virtual Status
    GetFieldTerms(const OVServices::IRecordList& records, std::span<const Field> fields, bool splitNames,
                  bool splitOthers, OVServices::IProgress* progress,
                  const std::function<bool(std::size_t place, FieldTerms& terms)>& take) const = 0;
};

class ITermListService : public Orvane::IBase {
public:
    // A Trash has its library's.
    virtual Status GetTermLists(OVServices::IDatabase& database, CBasePtr<ITermLists>& lists) = 0;
};

} // namespace Quillmark
