#pragma once

#include "foundation/files/CPath.h"

#include <span>
#include <string>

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

    // Copies every record body into a new file, in one transaction, with one prepared statement, as durably
    // as a library is written. Reading them costs a small part of it.
    void insert(const CPath& file) const;
    // Reads every record body and answers how many contain all the words, in any case.
    int scan(std::span<const std::wstring> words) const;

private:
    sqlite3* m_library = nullptr;
};
