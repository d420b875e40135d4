#pragma once

#include "foundation/files/CTemporaryFolder.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// The terms that a long change has gathered for one list beyond what memory should hold, as runs in a file of
// their own, each in the order of its keys with one text to a key. Merged, they go into the list's table in
// one pass in the order of its keys: entering each run on its own would pass over the whole table once for
// each, and a long import gathers dozens.
class TermRuns {
public:
    // Each a key and its text.
    using Pairs = std::span<const std::array<std::string_view, 2>>;

    // In the order of the keys, none twice, each with its rank (all 0 when none are given). Throws when the
    // file can't be written.
    void add(Pairs run, std::span<const std::uint32_t> ranks = {});
    // Every key of the runs once, in order, with its text of the lowest rank, of the earliest run among
    // equals: `take` gets them in slices of at most `slice`, each valid until it returns, on this thread
    // while another merges the next. Throws when the file can't be read.
    void merge(std::size_t slice, const std::function<void(Pairs)>& take);

private:
    std::unique_ptr<CTemporaryFolder> m_folder;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file{nullptr, &std::fclose};
    std::vector<std::pair<std::int64_t, std::int64_t>> m_runs; // Where each starts and ends in the file.
};

} // namespace Engine
