#pragma once

#include "foundation/files/CPath.h"

#include <span>
#include <string>
#include <vector>

struct sqlite3;

// SQLite alone, without the engine: the floor under the engine's figures for the same work on the same
// records. It reads a library's record bodies straight from its file.
class BareSqlite {
public:
    // Opens the library for reading; the engine may have it open as well.
    explicit BareSqlite(const CPath& library);
    ~BareSqlite();
    BareSqlite(const BareSqlite&) = delete;
    BareSqlite& operator=(const BareSqlite&) = delete;

    // Keeps a copy of every record body in memory, for `insert`.
    void loadBodies();
    // Writes the loaded bodies into a new file, in one transaction, with one prepared statement, as durably
    // as a library is written.
    void insert(const CPath& file) const;
    // Reads every record body and answers how many contain all the words, in any case.
    int scan(std::span<const std::wstring> words) const;

private:
    sqlite3* m_library = nullptr;
    std::vector<std::pair<std::int64_t, std::string>> m_bodies;
};
