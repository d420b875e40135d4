/*
 * Shows scan settings in two check boxes and a spin box, and reads them back from there on
 * request. No copy is kept, so settings() gives the present state of the controls.
 */
#include "addin/dialogs/preferences/ScanOptions.h"

#include "foundation/strings/LocalString.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

constexpr int kShortestInterval = 1, kLongestInterval = 3600;

} // namespace

ScanOptions::ScanOptions(const ScanSettings& settings)
    : m_scanUnformatted(new QCheckBox(qLocalString("&Scan for temporary citations every"))),
      m_scanInterval(new QSpinBox),
      m_scanChanges(new QCheckBox(qLocalString("Check for citation c&hanges")))
{
    m_scanUnformatted->setChecked(settings.scanUnformatted);
    m_scanChanges->setChecked(settings.scanChanges);
    // The range must precede the value: a new spin box ends at 99 and would cut 300 down to that.
    // A stored 0 is raised to 1.
    m_scanInterval->setRange(kShortestInterval, kLongestInterval);
    m_scanInterval->setValue(settings.scanInterval);
    // The connection below follows later toggles only, so the first state is set here.
    m_scanInterval->setEnabled(settings.scanUnformatted);
    connect(m_scanUnformatted, &QCheckBox::toggled, m_scanInterval, &QSpinBox::setEnabled);

    auto* const grid = new QGridLayout(this);
    grid->setContentsMargins({});
    grid->addWidget(m_scanUnformatted, 0, 0);
    grid->addWidget(m_scanInterval, 0, 1);
    grid->addWidget(new QLabel(qLocalString("seconds")), 0, 2);
    grid->addWidget(m_scanChanges, 1, 0);
    grid->setColumnStretch(2, 1);
}

ScanSettings ScanOptions::settings() const
{
    return {m_scanUnformatted->isChecked(), m_scanChanges->isChecked(), m_scanInterval->value()};
}
