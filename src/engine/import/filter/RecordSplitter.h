#pragma once

#include "engine/import/filter/FilterRules.h"
#include "engine/import/filter/TagTable.h"

#include <functional>

namespace Engine {

// Gathers lines of text into tagged lines, and those into records, as a filter's layout says.
class RecordSplitter {
public:
    // It may take the lines.
    using Receiver = std::function<void(std::vector<TaggedLine>& record)>;

    RecordSplitter(const FilterRules& rules, Receiver receiver);

    // All that the lines before have left, on which what the next lines make depends: two splitters of one
    // filter in the same state make the same of the same lines.
    struct State {
        enum class Tags { Unknown, Exact, Narrow } tags = Tags::Unknown;
        int firstTagOfText = FilterRules::kNoTag;
        bool inRecord = false;
        bool canContinue = false;
        bool afterBlank = false;
        std::vector<TaggedLine> lines;
        std::size_t size = 0;

        bool operator==(const State&) const = default;
    };
    State state() const;
    // Goes on from that state, as the splitter that was in it would.
    void resume(State state);

    void addLine(std::string_view line);
    // For a line of a record whose bounds the caller knows.
    void addMarcField(std::string_view line);
    // Call it after the last line too.
    void endRecord();
    // In bytes, of what has been gathered for the present record.
    std::size_t recordSize() const { return m_size; }

private:
    std::optional<TagTable::Match> matchTag(std::string_view line);
    bool beginsRecord(int tag) const;
    void addContent(std::string_view line);
    void addTagged(int tag, std::string_view text);
    void addContinuation(std::string_view line);
    std::string_view textAfter(std::string_view line, const TagTable::Match& tag);

    const FilterRules& m_rules;
    Receiver m_receiver;
    // Some programs write "TY - " for "TY  - ". The first tag of the text shows which table holds.
    TagTable m_exactTags;
    TagTable m_narrowTags;
    const TagTable* m_tags = nullptr;

    std::vector<TaggedLine> m_lines;
    std::size_t m_size = 0;
    int m_firstTagOfText = FilterRules::kNoTag;
    bool m_inRecord;            // False in the text before and between records.
    bool m_canContinue = false; // False after a line that was dropped.
    bool m_afterBlank = false;
    std::string m_marcData;
};

} // namespace Engine
