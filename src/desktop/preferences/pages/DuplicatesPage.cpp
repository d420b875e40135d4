/*
 * Fills a preferences page with a checkable list of fields, a choice between two ways of comparing
 * them, and a box for the automatic search. The field list and the comparison travel as one
 * FindDuplicatesSpec to and from the preferences service, while the box stands for a separate
 * preference. Both load and setDefaults go through show, which rebuilds the list, and save builds
 * a new spec from the widgets.
 */
#include "desktop/preferences/pages/DuplicatesPage.h"

#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "widgets/forms/ElidingGroupBox.h"
#include "widgets/forms/WrappingCheckBox.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>

using Common::Preferences::bAutoFindDuplicates;
using Quillmark::FindDuplicatesSpec;

namespace {

constexpr std::string_view kFieldList = "Find Duplicates Fields";

// Throws when there is no service, so that callers can use the result without a test. The calls
// are made inside RunReportingFailures for that reason.
CBasePtr<Quillmark::IPrefsService> service()
{
    auto preferences = GetPrefsService();
    if (!preferences)
        throw StatusError(Status::CannotInitialize);
    return preferences;
}

} // namespace

DuplicatesPage::DuplicatesPage()
    : m_exact(new QRadioButton(qLocalString("IDS_PREFS_DUPLICATES_EXACT"))),
      m_ignoreSpacing(new QRadioButton(qLocalString("IDS_PREFS_DUPLICATES_IGNORE_SPACING"))),
      m_fields(new QListWidget),
      m_automatic(new WrappingCheckBox(qLocalString("IDS_PREFS_DUPLICATES_AUTOMATIC")))
{
    auto* fields = new ElidingGroupBox(qLocalString("IDS_PREFS_DUPLICATES_FIELDS"));
    auto* list = new QVBoxLayout(fields);
    list->addWidget(m_fields);
    auto* comparison = new ElidingGroupBox(qLocalString("IDS_PREFS_DUPLICATES_COMPARISON"));
    auto* rows = new QVBoxLayout(comparison);
    rows->addWidget(m_exact);
    rows->addWidget(m_ignoreSpacing);
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_exact);
    choice->addButton(m_ignoreSpacing);
    column().addWidget(fields, 1);
    column().addWidget(comparison);
    column().addWidget(m_automatic);
    connect(m_fields, &QListWidget::itemChanged, this, &PreferencePage::edited);
}

void DuplicatesPage::load()
{
    RunReportingFailures([this] {
        FindDuplicatesSpec spec;
        FailOnError(service()->GetFindDuplicates(spec));
        show(spec, bAutoFindDuplicates);
    });
}

void DuplicatesPage::setDefaults()
{
    RunReportingFailures(
        [this] { show(service()->GetDefaultFindDuplicates(), bAutoFindDuplicates.defaultValue()); });
}

void DuplicatesPage::show(const FindDuplicatesSpec& spec, bool automatic)
{
    // The items are in the list from their construction, so setting their data, flags and check
    // state would emit itemChanged, and filling the page would count as an edit.
    const QSignalBlocker quiet(m_fields);
    m_fields->clear();
    for (const auto& [field, label] : GetFieldList(kFieldList)) {
        auto* item = new QListWidgetItem(ToQString(label), m_fields);
        // The field's number goes with the row, as the label alone wouldn't tell save which field
        // to store.
        item->setData(Qt::UserRole, static_cast<int>(field));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A field of the spec that GetFieldList doesn't offer gets no row, and so drops out at the
        // next save.
        item->setCheckState(std::ranges::count(spec.fields, field) > 0 ? Qt::Checked : Qt::Unchecked);
    }
    (spec.ignoreSpacingAndPunctuation ? m_ignoreSpacing : m_exact)->setChecked(true);
    m_automatic->setChecked(automatic);
}

bool DuplicatesPage::save()
{
    return RunReportingFailures([this] {
        FindDuplicatesSpec spec{.ignoreSpacingAndPunctuation = m_ignoreSpacing->isChecked()};
        for (int row = 0; row < m_fields->count(); ++row) {
            if (m_fields->item(row)->checkState() == Qt::Checked)
                spec.fields.push_back(static_cast<Field>(m_fields->item(row)->data(Qt::UserRole).toInt()));
        }
        FailOnError(service()->SetFindDuplicates(spec));
        // Assigned last: if service() throws above, the preference keeps its old value.
        bAutoFindDuplicates = m_automatic->isChecked();
    });
}
