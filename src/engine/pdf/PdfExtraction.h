#pragma once

#include "foundation/files/CPath.h"

#include <chrono>
#include <future>

namespace Engine {

// Reads the text of one PDF on a worker thread, and wakes the idle service when it has it. It may be
// destroyed at any time.
class PdfExtraction {
public:
    explicit PdfExtraction(const CPath& file);

    bool isDone(std::chrono::milliseconds wait = {}) const
    {
        return m_text.wait_for(wait) == std::future_status::ready;
    }
    // Once. Empty for a file that can't be read.
    std::string takeText() { return m_text.get(); }

private:
    std::future<std::string> m_text;
};

} // namespace Engine
