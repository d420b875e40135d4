/*
 * Keeps the table `record_link` in step with the link fields of records and tells from it whether
 * a stored file may go. A changed field text passes through UpdateLinks, which writes the rows
 * that differ and notes them for the sync, all in the caller's transaction; a deleted record
 * passes through DropLinks. Files are removed here by ReleaseFile alone, which asks the table
 * whether a record still uses them, so the rows must have changed before it is called.
 */
#include "engine/store/files/FileUse.h"

#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"

namespace Engine {

namespace {

bool holds(std::span<const FileLink> links, const FileLink& link)
{
    return std::ranges::find(links, link) != links.end();
}

SyncItem syncItemOf(int record, const FileLink& link)
{
    return link.field == Field::Figure ? SyncItem{SyncItemType::Figure, record}
                                       : SyncItem{SyncItemType::File, record, link.identity()};
}

// Takes the field from column 0 and the link from column 1, so a query that feeds it must select
// these two first.
FileLink linkIn(const Rows& row)
{
    return {static_cast<Field>(row.integer(0)), std::string(row.text(1))};
}

// An attachment may be a folder, so what lies in it or around it counts too.
bool isUsed(Connection& sql, std::string_view name)
{
    // '0' is the character after '/', so the range holds just the names that begin with this name
    // and a slash: for "a/b", "a/b/c.pdf" lies in it and "a/bc.pdf" doesn't.
    if (sql.integer("SELECT 1 FROM record_link WHERE stored_name > ?1 || '/' AND stored_name < ?1 || '0'",
                    name))
        return true;
    // Tries the name itself and then each folder above it: "a/b/c", "a/b", "a".
    for (std::size_t end = name.size(); end != name.npos; end = name.rfind('/', end - 1)) {
        if (sql.integer("SELECT 1 FROM record_link WHERE stored_name = ?", name.substr(0, end)))
            return true;
    }
    return false;
}

} // namespace

std::vector<RecordLink> AllLinks(const Library& library)
{
    std::vector<RecordLink> links;
    for (Rows rows = library.sql().query("SELECT field, link, record FROM record_link ORDER BY record");
         rows.next();)
        links.push_back({static_cast<int>(rows.integer(2)), linkIn(rows)});
    return links;
}

std::vector<FileLink> LinksOf(const Library& library, int record)
{
    std::vector<FileLink> links;
    for (Rows rows = library.sql().query("SELECT field, link FROM record_link WHERE record = ?", record);
         rows.next();)
        links.push_back(linkIn(rows));
    return links;
}

void UpdateLinks(Transaction& transaction, int record, Field field, std::string_view oldText,
                 std::string_view newText)
{
    if (oldText == newText)
        return;
    const SyncTracker& sync = transaction.library().sync();
    // Compared link by link, so a text that only puts its links in another order writes nothing.
    const auto oldLinks = FileLink::AllIn(field, oldText), newLinks = FileLink::AllIn(field, newText);
    for (const FileLink& link : oldLinks) {
        if (holds(newLinks, link))
            continue;
        transaction.sql().run("DELETE FROM record_link WHERE record = ? AND field = ? AND link = ?", record,
                              field, link.text);
        const SyncItem item = syncItemOf(record, link);
        // Figures of one record share an item, so replacing one by another stored figure notes no
        // deletion, only the change below.
        const auto takesItsPlace = [&](const FileLink& other) {
            return !other.storedName().empty() && syncItemOf(record, other).name == item.name;
        };
        if (std::ranges::none_of(newLinks, takesItsPlace))
            sync.deleted(transaction, item);
    }
    for (const FileLink& link : newLinks) {
        if (holds(oldLinks, link))
            continue;
        const std::string name = link.storedName();
        transaction.sql().run("INSERT OR IGNORE INTO record_link VALUES (?, ?, ?, ?)", record, field,
                              link.text, name);
        if (name.empty())
            continue;
        // A stored file keeps its identity when it is renamed; a figure has one whatever its file.
        const SyncItem item = syncItemOf(record, link);
        const auto renamed = [&](const FileLink& old) {
            return old.field == Field::FileAttachments && !holds(newLinks, old) &&
                   !old.storedName().empty() && syncItemOf(record, old).name == item.name;
        };
        sync.changed(transaction, item,
                     link.field == Field::FileAttachments && std::ranges::any_of(oldLinks, renamed)
                         ? SyncAction::Name
                         : SyncAction::Content);
    }
}

void DropLinks(Transaction& transaction, int record)
{
    const Library& library = transaction.library();
    // The links are read before their rows go, but released after the commit, when this record's
    // own rows no longer count as use.
    for (const FileLink& link : LinksOf(library, record))
        transaction.afterCommit([&library, link] { ReleaseFile(library, link); });
    transaction.sql().run("DELETE FROM record_link WHERE record = ?", record);
}

void ReleaseFile(const Library& library, const FileLink& link)
{
    const std::string name = link.storedName();
    if (name.empty() || isUsed(library.sql(), name))
        return;
    library.awaitReadsAside(); // A copy of its record may be keeping it yet.
    library.dataFolder().remove(link);
}

void ReleaseFiles(const Library& library, Field field, std::string_view oldText, std::string_view newText)
{
    // The new text must be stored by now: a row left from the old one would still count as use and
    // keep its file.
    const auto kept = FileLink::AllIn(field, newText);
    for (const FileLink& link : FileLink::AllIn(field, oldText)) {
        if (!holds(kept, link))
            ReleaseFile(library, link);
    }
}

} // namespace Engine
