#pragma once

#include "services/IRecordParser.h"

#include <deque>
#include <memory>

namespace Engine {

class Connection;
class Library;

// Reads records for a caller that mustn't wait for the disk: on a thread of the pool, through a connection of
// its own, and hands them over on the main thread in the order that they were asked for.
class RecordsAside {
public:
    explicit RecordsAside(Library& library) : m_library(library) {}
    ~RecordsAside();
    RecordsAside(const RecordsAside&) = delete;
    RecordsAside& operator=(const RecordsAside&) = delete;

    void read(std::vector<int> numbers, Quillmark::RecordsRead done);
    // Hands over what has been read, up to the first reading that hasn't ended.
    void handOver();
    // As the library closes: reads here what the pool hasn't begun, waits for what it has, and hands all
    // over. What is asked for from then on fails.
    void finish();

private:
    struct Reading;
    static void readBodies(Connection& sql, Reading& reading);
    void handOver(Reading& reading);

    Library& m_library;
    std::deque<std::shared_ptr<Reading>> m_readings;
    bool m_finished = false;
};

} // namespace Engine
