#pragma once

#include "wordapi/Word.h"

#include <optional>

namespace WT {
class UnformattedSpec;
}

// Finds the temporary citations of a range, one after the other: delimited text within one paragraph that
// neither lies in a field nor holds one. The text must not change meanwhile.
class WTUnformatted {
public:
    WTUnformatted(const WT::UnformattedSpec& syntax, const Word::RangePtr& range);

    // A range of its own over the next one, delimiters included; null after the last.
    Word::RangePtr Find();

private:
    struct FixedRange {
        int start, end;
    };

    bool isValidMatch();
    bool isExcluded();
    void InitExcludedRanges();

    Word::RangePtr m_match;
    Word::FindPtr m_find;
    int m_limit;
    std::optional<std::vector<FixedRange>> m_excluded; // The story's outermost fields.
};
