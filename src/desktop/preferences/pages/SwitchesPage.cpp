/*
 * Builds a check box for each given switch and keeps the two paired in m_switches, which load,
 * setDefaults and save loop over. The preferences are written only in save; setDefaults just sets
 * the boxes.
 */
#include "desktop/preferences/pages/SwitchesPage.h"

#include "foundation/strings/LocalString.h"
#include "widgets/forms/WrappingCheckBox.h"

#include <QBoxLayout>
#include <QCheckBox>

SwitchesPage::SwitchesPage(std::vector<Switch> switches)
{
    QBoxLayout& rows = column();
    for (const Switch& entry : switches) {
        auto* box = new WrappingCheckBox(qLocalString(entry.label));
        rows.addWidget(box);
        m_switches.emplace_back(entry, box);
    }
    rows.addStretch();
}

void SwitchesPage::load()
{
    for (auto& [entry, box] : m_switches)
        box->setChecked(entry.preference->value());
}

void SwitchesPage::setDefaults()
{
    for (auto& [entry, box] : m_switches)
        box->setChecked(entry.preference->defaultValue());
}

bool SwitchesPage::save()
{
    for (auto& [entry, box] : m_switches)
        *entry.preference = box->checkState() == Qt::Checked;
    return true;
}

QCheckBox* SwitchesPage::checkBoxOf(const Common::CPrefBool& preference) const
{
    // Compared by address, not value: the caller must pass the same preference object that the
    // page was built with, or gets null.
    const auto found = std::ranges::find_if(
        m_switches, [&](const auto& entry) { return entry.first.preference == &preference; });
    return found == m_switches.end() ? nullptr : found->second;
}
