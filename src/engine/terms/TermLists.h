/*
 * Finds, creates and deletes a library's lists, and reads the terms that records hold in given
 * fields. The finders go through interfaceTo, which makes a new TermList from the row of the
 * definition found, or gives null when there is none or the lookup throws.
 */
#pragma once

#include "engine/store/Library.h"
#include "services/ITermLists.h"

namespace Engine {

class TermStore;
struct ListDefinition;

// The interface to a library's TermStore.
class TermLists final : public CBaseObject<Quillmark::ITermLists> {
public:
    // Throws when the lists can't be read.
    explicit TermLists(Library& library);

    int GetListCount() const override;
    CBasePtr<Quillmark::ITermList> GetListAt(int index) const override;
    CBasePtr<Quillmark::ITermList> GetListByName(std::string_view name) const override;
    CBasePtr<Quillmark::ITermList> GetListForField(Field field) const override;

    Status CreateList(std::string_view name, bool journalList, CBasePtr<Quillmark::ITermList>& list) override;
    Status DeleteList(std::string_view name) override;
    Status UnlinkField(Field field) override;
    // A record that wasn't read is left out, so places may have gaps. Reading ends without an
    // error when take returns false.
    Status
    GetFieldTerms(const OVServices::IRecordList& records, std::span<const Field> fields, bool splitNames,
                  bool splitOthers, OVServices::IProgress* progress,
                  const std::function<bool(std::size_t place, FieldTerms& terms)>& take) const override;

private:
    TermStore& store() const;
    // The first list linked to the field, or null; it points into the store, so UnlinkField
    // changes a copy.
    const ListDefinition* linkedTo(Field field) const;
    CBasePtr<Quillmark::ITermList> interfaceTo(const std::function<const ListDefinition*()>& find) const;

    CBasePtr<Library> m_library;
};

} // namespace Engine
