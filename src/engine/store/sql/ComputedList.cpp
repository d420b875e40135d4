#include "engine/store/sql/ComputedList.h"

#include "engine/store/sql/Connection.h"

namespace Engine {

ComputedList ComputedList::Load(Connection& sql, std::string_view name)
{
    Rows rows = sql.query("SELECT change_count, basis, numbers FROM computed_list WHERE name = ?", name);
    if (!rows.next())
        return {};
    const std::string_view bytes = rows.text(2);
    ComputedList list{rows.integer(0), std::string(rows.text(1)),
                      std::vector<int>(bytes.size() / sizeof(int))};
    bytes.copy(reinterpret_cast<char*>(list.numbers.data()), list.numbers.size() * sizeof(int));
    return list;
}

// The numbers are written into a blob of their size made as the row is, so that SQLite makes no record of
// them in memory first: a million of them, 4 MB, cost the window's thread a thousand page faults at idle.
void ComputedList::store(Connection& sql, std::string_view name) const
{
    const std::string_view bytes(reinterpret_cast<const char*>(numbers.data()), numbers.size() * sizeof(int));
    sql.run("INSERT OR REPLACE INTO computed_list VALUES (?, ?, ?, zeroblob(?))", name, changeCount,
            Blob{basis}, static_cast<std::int64_t>(bytes.size()));
    if (!bytes.empty())
        sql.writeBlob("computed_list", "numbers", sql.lastInsertedRow(), bytes);
}

void ComputedList::Remove(Connection& sql, std::string_view name)
{
    sql.run("DELETE FROM computed_list WHERE name = ?", name);
}

} // namespace Engine
