#pragma once

#include <QStringList>

#include <optional>
#include <vector>

namespace Customizer {

// What a component is in: 1 installed or chosen, 0 not or to be removed, -1 not available, -2 mixed.
enum ItemState : int { kInstalled = 1, kNotInstalled = 0, kUnavailable = -1, kMixed = -2 };

// The customizer's components, one to a line of the rules file ("Customizer.rules.txt"):
//
//     name|flag|description|method|file|file...
//
// A flag of exactly "0" makes a group; any other makes a member of the group above it. A line without a
// flag ends the list. Each line has the state that the check found and the one that the user chose.
class qcRules {
public:
    explicit qcRules(const QString& file);
    static QString defaultFile();

    int count() const { return static_cast<int>(m_rules.size()); }

    std::optional<QString> getItemName(int item) const { return field(item, 0); }
    std::optional<QString> getItemFlag(int item) const { return field(item, 1); }
    std::optional<QString> getItemDesc(int item) const { return field(item, 2); }
    std::optional<QString> getItemMethod(int item) const { return field(item, 3); }
    // Fields 4 and later; none when the line has fewer than five fields.
    std::optional<QStringList> getItemFiles(int item) const;

    std::vector<int> getRootItemChildren() const;
    std::vector<int> getItemChildren(int group) const;
    bool isGroup(int item) const { return getItemFlag(item) == QStringLiteral("0"); }

    void setInitialItemState(int item, int state) { m_preChecks.at(item) = m_postChecks.at(item) = state; }
    void setItemState(int item, int state) { m_postChecks.at(item) = state; }
    int getItemState(int item) const { return m_postChecks.at(item); }
    int getItemInitialState(int item) const { return m_preChecks.at(item); }

private:
    std::optional<QString> field(int item, int index) const;

    std::vector<QStringList> m_rules;
    std::vector<int> m_preChecks;
    std::vector<int> m_postChecks;
};

} // namespace Customizer
