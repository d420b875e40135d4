#include "engine/terms/TermLists.h"

#include "engine/core/Guard.h"
#include "engine/core/RecordView.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordStore.h"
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

Status TermLists::GetFieldTerms(const RecordId& record, std::span<const Field> fields, bool splitNames,
                                bool splitOthers, std::vector<std::vector<std::string>>& terms) const
{
    terms.assign(fields.size(), {});
    return Guard([&] {
        const std::string bytes = Library::Holding(record).records().bytesOf(record.number);
        const RecordView view(record.number, bytes);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string text = view.plainText(fields[i]);
            const bool isName = OVServices::IsAuthorField(fields[i]);
            std::vector<std::string_view> pieces{text};
            if (isName ? splitNames : splitOthers) {
                // A name field's lines are its names, whatever list it is linked to; a list of journals
                // knows no delimiters, so it stands for splitting at line breaks alone.
                const ListDefinition* linked = isName ? nullptr : linkedTo(fields[i]);
                pieces = (linked ? *linked : ListDefinition{.isJournalList = true}).split(text);
            }
            for (const std::string_view piece : pieces) {
                if (!Common::Trim(piece).empty())
                    terms[i].emplace_back(Common::Trim(piece));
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
