#pragma once

#include "engine/core/RecordDraft.h"
#include "engine/import/filter/FieldValue.h"
#include "engine/import/filter/FilterRules.h"

namespace Engine {

// Makes a reference of the tagged lines of a record: its type, then its fields by the templates, then names,
// omissions and case.
class RecordBuilder {
public:
    explicit RecordBuilder(const FilterRules& rules) : m_rules(rules) {}

    // Nothing when no field got any text.
    std::optional<RecordDraft> build(std::span<const TaggedLine> lines);

private:
    RefType typeOf(std::span<const TaggedLine> lines) const;
    void addLine(const TaggedLine& line, RefType type);
    void addSubfields(int tag, int rank);
    void add(Field field, std::string_view text, int tag, int rank);
    FieldValue& valueOf(Field field);
    std::string edited(Field field, std::string text) const;

    const FilterRules& m_rules;
    std::vector<LinePattern::Capture> m_captures;
    std::vector<FieldValue> m_values;
    int m_line = 0;
};

} // namespace Engine
