#pragma once

#include <array>
#include <span>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

// Pairs of texts in memory, which a statement reads as the rows of a table, bound to its parameter:
// `INSERT INTO t SELECT first, second FROM text_pairs(?)`. One statement stores any number of rows, without a
// bind, a step and a reset for each. Only Connection::run takes them, which holds them until it has run.
struct TextPairs {
    std::span<const std::array<std::string_view, 2>> rows;
};

// Makes text_pairs known to the connection. Answers SQLite's result.
int AddTextPairsTable(sqlite3* connection);
// Answers SQLite's result. The pairs must stay until the statement has been reset.
int BindTextPairs(sqlite3_stmt* statement, int index, const TextPairs& pairs);

} // namespace Engine
