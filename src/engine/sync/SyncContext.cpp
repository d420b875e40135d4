/*
 * Reads and writes the values of a sync run's bag, and keeps a library's three update numbers in
 * step with its database. SyncUsns holds those numbers twice, as they are now and as last
 * committed, so that a rollback can restore them. The numbers change only inside a transaction,
 * which stores them as properties.
 */
#include "engine/sync/SyncContext.h"

#include "engine/store/Transaction.h"
#include "engine/store/files/FileUse.h"
#include "foundation/text/Utf8.h"
#include "web/SitePrefs.h"

#include <algorithm>

namespace Engine {

namespace {

using OVServices::DatabaseProperty;

constexpr DatabaseProperty kProperties[] = {DatabaseProperty::ReferenceUsn, DatabaseProperty::GroupSetUsn,
                                            DatabaseProperty::GroupUsn};

void store(Transaction& transaction, DatabaseProperty property, std::int64_t usn)
{
    // Stored as decimal text, which load parses back.
    transaction.sql().run("INSERT OR REPLACE INTO property VALUES (?, ?)", property, std::to_string(usn));
}

std::wstring Setting(CSitePrefs::SettingType type)
{
    std::wstring value;
    CSitePrefs::GetSetting(type, value);
    return value;
}

void Put(const QMWebSync::Bag& bag, const wchar_t* key, const std::wstring& value)
{
    if (const int status = bag->SetInfo(key, value.c_str()))
        throw status;
}

} // namespace

QMWebSync::Bag SyncBag(const Library& library, const Quillmark::SyncAccount& account)
{
    QMWebSync::Bag bag =
        QMWebSync::NewSyncBag(library.property(DatabaseProperty::SharedLibraryId).value_or(""));
    Put(bag, Transfer::kUser, Common::UTF8ToWide(account.user));
    Put(bag, Transfer::kPassword, Common::UTF8ToWide(account.password));
    return bag;
}

void SyncUsns::load(const Library& library)
{
    for (int key = 0; key < 3; ++key)
        m_numbers[key] =
            QMWebSync::NumberOf(Common::UTF8ToWide(library.property(kProperties[key]).value_or("")));
    m_committed = m_numbers;
}

void SyncUsns::set(Transaction& transaction, Key key, std::int64_t usn)
{
    // Both callbacks use this object, so it must outlive the transaction. The new number can be
    // read at once but becomes the one to fall back to only on commit; a rollback puts all three
    // back.
    transaction.afterCommit([this, key, usn] { m_committed[key] = usn; });
    transaction.afterRollback([this] { m_numbers = m_committed; });
    m_numbers[key] = usn;
}

void SyncUsns::advanceReferences(Transaction& transaction, std::int64_t usn)
{
    if (usn > m_numbers[References])
        store(transaction, DatabaseProperty::ReferenceUsn, usn);
    set(transaction, References, usn);
}

void SyncUsns::update(Transaction& transaction, std::int64_t usn)
{
    for (const Key key : {References, GroupSets, Groups}) {
        store(transaction, kProperties[key], usn);
        set(transaction, key, usn);
    }
}

void SyncUsns::sent(Transaction& transaction, std::vector<std::int64_t> usns)
{
    const std::int64_t at = m_numbers[References];
    // One number stands for all three kinds in update, so this goes on only when they are level.
    if (usns.empty() || m_numbers[GroupSets] != at || m_numbers[Groups] != at)
        return;
    std::ranges::sort(usns);
    // With all three at 10, the numbers 12 and 11 are sorted, follow without a gap and move
    // everything to 12. With 11 and 13 nothing moves, as 12 may be a change by someone else that
    // is still to be fetched.
    const bool following = usns.front() == at + 1 &&
                           usns.back() - usns.front() + 1 == static_cast<std::int64_t>(usns.size()) &&
                           std::ranges::adjacent_find(usns) == usns.end();
    if (following)
        update(transaction, usns.back());
}

void TakeUsnSetting(Library& library)
{
    bool number = false;
    const std::int64_t usn = QString::fromStdWString(Setting(CSitePrefs::kSyncUSN)).toLongLong(&number);
    // Zero is accepted, but an empty or unreadable setting isn't, nor is a library that has no
    // time of a last sync.
    if (!number || usn < 0 || library.isReadOnly() ||
        library.property(DatabaseProperty::LastSyncTime).value_or("").empty())
        return;
    // Declared before the transaction and so destroyed after it, as the callbacks need.
    SyncUsns usns;
    Transaction transaction(library);
    usns.update(transaction, usn);
    transaction.commit();
}

std::optional<FileLink> LinkOf(const Library& library, const SyncItem& item)
{
    for (const FileLink& link : LinksOf(library, item.record)) {
        if (link.storedName().empty())
            continue;
        // A figure is found by its field alone, an attachment also by its identity, since a record
        // can have several.
        if (item.kind == SyncItemType::Figure
                ? link.field == Field::Figure
                : link.field == Field::FileAttachments && link.identity() == item.name)
            return link;
    }
    return std::nullopt;
}

std::wstring SyncContext::text(const wchar_t* key) const
{
    std::wstring value;
    bag->GetInfo(key, value);
    return value;
}

std::int64_t SyncContext::number(const wchar_t* key, std::int64_t absent) const
{
    std::wstring value;
    // A failed read and an empty value both give the caller's default.
    return bag->GetInfo(key, value) == Transfer::kOK && !value.empty() ? QMWebSync::NumberOf(value) : absent;
}

void SyncContext::put(const wchar_t* key, const std::wstring& value)
{
    // The status itself is thrown, as an int.
    if (const int status = bag->SetInfo(key, value.c_str()))
        throw status;
}

void SyncContext::failedAt(std::int64_t usn)
{
    ++outcome.failedItems;
    // A failure without a positive number is counted but doesn't move the lowest one.
    if (usn > 0)
        lowestFailedUsn = std::min(lowestFailedUsn, usn);
}

std::pair<int, std::string> SyncContext::keyOf(const SyncItem& item)
{
    // The kind goes above the record number, from bit 24: kind 1 and record 5 give 16777221. The
    // name tells apart items that share both.
    return {static_cast<int>(item.kind) << 24 | item.record, item.name};
}

} // namespace Engine
