#pragma once

#include "foundation/files/CPath.h"

#include <QFile>

#include <functional>

namespace Engine {

// Finds records in a library file by reading its pages directly. SQLite reaches a row only through the pages
// above it, so for SQLite one bad page can hide them all; here it costs only the records that lie in it.
class PageSalvager {
public:
    using Receiver = std::function<void(std::int64_t number, std::string_view bytes)>;

    explicit PageSalvager(const CPath& file);

    std::size_t pageCount() const;
    // Hands over each record that begins in a page, counted from 1, and whose checksum holds.
    void readRecords(std::size_t page, const Receiver& receive);

private:
    std::string pageAt(std::size_t page);
    std::string readCell(std::string_view cell, std::int64_t& rowId);

    QFile m_file;
};

} // namespace Engine
