#pragma once

#include <array>
#include <cstdint>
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

// The same for pairs of numbers, as `number_pairs(?)`, such as records and what changed in each.
struct NumberPairs {
    std::span<const std::array<std::int64_t, 2>> rows;
};

// Makes text_pairs and number_pairs known to the connection. Answers SQLite's result.
int AddPairsTables(sqlite3* connection);
// Answer SQLite's result. The pairs must stay until the statement has been reset.
int BindTextPairs(sqlite3_stmt* statement, int index, const TextPairs& pairs);
int BindNumberPairs(sqlite3_stmt* statement, int index, const NumberPairs& pairs);

} // namespace Engine
