#pragma once

#include "writer/model/StyleSheet.h"

#include <QString>

namespace Writer {

QString NumberAs(ListLevel::Numerals numerals, int number);

// Counts the items of a story's lists, paragraph by paragraph.
class ListLabels {
public:
    explicit ListLabels(const StyleSheet& styles) : m_styles(styles) {}

    // The bullet or number of the next paragraph; empty when it is in no list.
    QString next(const ParagraphFormat& resolved);

private:
    const StyleSheet& m_styles;
    std::map<int, std::vector<int>> m_itemsSoFar; // For each list, by level.
};

} // namespace Writer
