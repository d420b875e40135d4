/*
 * Splits the rules file into one list of fields per line and answers questions about an item by
 * its line number, counted from 0. Groups and their members aren't stored: both are found by
 * scanning the flags, and each scan ends at the first line without one.
 */
#include "desktop/customizer/qcRules.h"

#include "platform/Folders.h"

#include <QFile>

namespace Customizer {

qcRules::qcRules(const QString& file)
{
    QFile rules(file);
    if (!rules.open(QIODevice::ReadOnly))
        return;
    for (const QString& line : QString::fromUtf8(rules.readAll()).split('\n'))
        m_rules.push_back(line.split('|'));
    // Gives both state lists one entry per line, which the at() calls of the state methods need.
    m_preChecks.assign(m_rules.size(), kNotInstalled);
    m_postChecks = m_preChecks;
}

QString qcRules::defaultFile()
{
    return Platform::Folders::resources() + QStringLiteral("/Customizer/Customizer.rules.txt");
}

std::optional<QString> qcRules::field(int item, int index) const
{
    if (item < 0 || item >= count() || index >= m_rules[item].size())
        return std::nullopt;
    return m_rules[item][index];
}

std::optional<QStringList> qcRules::getItemFiles(int item) const
{
    if (item < 0 || item >= count() || m_rules[item].size() < 5)
        return std::nullopt;
    // With a|1|b|c|x|y, six fields, this gives x and y.
    return m_rules[item].mid(4);
}

std::vector<int> qcRules::getRootItemChildren() const
{
    std::vector<int> groups;
    for (int item = 0; getItemFlag(item); ++item)
        if (isGroup(item))
            groups.push_back(item);
    return groups;
}

std::vector<int> qcRules::getItemChildren(int group) const
{
    std::vector<int> members;
    if (!isGroup(group))
        return members;
    for (int item = group + 1; getItemFlag(item) && !isGroup(item); ++item)
        members.push_back(item);
    return members;
}

} // namespace Customizer
