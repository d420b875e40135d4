#include "engine/terms/TermLists.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/core/RecordView.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordScan.h"
#include "engine/terms/TermList.h"
#include "foundation/text/TextPieces.h"

using Quillmark::ITermList;

namespace Engine {

TermLists::TermLists(Library& library) : m_library(&library)
{
    store().lists();
}

int TermLists::GetListCount() const
{
    return GuardOr(0, [&] { return static_cast<int>(store().lists().size()); });
}

CBasePtr<ITermList> TermLists::GetListAt(int index) const
{
    return interfaceTo([&] { return &store().lists().at(index); });
}

CBasePtr<ITermList> TermLists::GetListByName(std::string_view name) const
{
    return interfaceTo([&] { return store().listNamed(name); });
}

CBasePtr<ITermList> TermLists::GetListForField(Field field) const
{
    return interfaceTo([&] { return linkedTo(field); });
}

Status TermLists::CreateList(std::string_view name, bool journalList, CBasePtr<ITermList>& list)
{
    return Guard([&] {
        RequireFreeListName(store(), name);
        Require(GetListCount() < kMaxLists, Status::Failed);
        Transaction transaction(*m_library);
        const std::int64_t row =
            store().saveList(transaction, {0, std::string(Common::Trim(name)), journalList, {}, {}});
        transaction.commit();
        list = CreateInstance<TermList>(*m_library, row);
    });
}

Status TermLists::DeleteList(std::string_view name)
{
    return Guard([&] {
        const ListDefinition* list = store().listNamed(name);
        Require(list != nullptr, Status::NotFound);
        Transaction transaction(*m_library);
        store().deleteList(transaction, list->row);
        transaction.commit();
    });
}

Status TermLists::UnlinkField(Field field)
{
    return Guard([&] {
        if (const ListDefinition* linked = linkedTo(field)) {
            ListDefinition list = *linked;
            std::erase(list.fields, field);
            Transaction transaction(*m_library);
            store().saveList(transaction, std::move(list));
            transaction.commit();
        }
    });
}

// A window of records at a time, so that what waits to be taken stays small, and the window is served as
// they are taken and as they are read. The first windows are short, and doubled up to the longest, so that
// the first records are handed over as soon as later ones: a first window of 16,384 was read whole before a
// cancel was seen. Read without serving, one took the window's thread 13 to 16 ms at 100,000 references.
Status TermLists::GetFieldTerms(const OVServices::IRecordList& records, std::span<const Field> fields,
                                bool splitNames, bool splitOthers, OVServices::IProgress* progress,
                                const std::function<bool(std::size_t place, FieldTerms& terms)>& take) const
{
    constexpr std::size_t kFirstWindow = 1'024, kWindow = 16'384;
    return Guard([&] {
        // How each field splits. A name field's lines are its names, whatever list it is linked to; a list of
        // journals knows no delimiters, so it stands for splitting at line breaks alone.
        std::vector<std::optional<ListDefinition>> splits(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const bool isName = OVServices::IsAuthorField(fields[i]);
            if (isName ? splitNames : splitOthers) {
                const ListDefinition* linked = isName ? nullptr : linkedTo(fields[i]);
                splits[i] = linked ? *linked : ListDefinition{.isJournalList = true};
            }
        }
        const auto copy = records.Copy();
        const std::span<const RecordId> ids = copy->GetRecordIDs();
        ProgressScope serving(progress, 0, {});
        std::vector<std::optional<FieldTerms>> window;
        for (std::size_t start = 0, size = kFirstWindow; start < ids.size();
             start += size, size = std::min(2 * size, kWindow)) {
            const auto some = ids.subspan(start, std::min(size, ids.size() - start));
            window.assign(some.size(), std::nullopt);
            try {
                ScanRecords(some, serving, [&] {
                    return [&](std::size_t position, const RecordView& record) {
                        FieldTerms& terms = window[position].emplace(fields.size());
                        for (std::size_t i = 0; i < fields.size(); ++i) {
                            const std::string text = record.plainText(fields[i]);
                            std::vector<std::string_view> pieces{text};
                            if (splits[i])
                                pieces = splits[i]->split(text);
                            for (const std::string_view piece : pieces) {
                                if (!Common::Trim(piece).empty())
                                    terms[i].emplace_back(Common::Trim(piece));
                            }
                        }
                    };
                });
            } catch (const StatusError& error) {
                if (error.status() == Status::Cancelled)
                    return;
                throw;
            }
            for (std::size_t i = 0; i < some.size(); ++i) {
                if (window[i] && !take(start + i, *window[i]))
                    return;
            }
        }
    });
}

TermStore& TermLists::store() const
{
    return TermStore::Of(*m_library);
}

const ListDefinition* TermLists::linkedTo(Field field) const
{
    for (const ListDefinition& list : store().lists()) {
        if (std::ranges::count(list.fields, field) > 0)
            return &list;
    }
    return nullptr;
}

CBasePtr<ITermList> TermLists::interfaceTo(const std::function<const ListDefinition*()>& find) const
{
    return GuardOr(CBasePtr<ITermList>(), [&]() -> CBasePtr<ITermList> {
        const ListDefinition* list = find();
        return list ? CreateInstance<TermList>(*m_library, list->row) : nullptr;
    });
}

} // namespace Engine
