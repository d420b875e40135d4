#include "desktop/editor/table/ReferenceTypeBar.h"

#include "desktop/editor/model/EditedRecord.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "gateway/FieldNames.h"
#include "widgets/Icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace Common::Preferences;

namespace {

constexpr QMargins kMargins(10, 4, 4, 4);
constexpr int kTypeNameLength = 12; // The least that stays readable in a narrow pane.
constexpr int kMaxPopupWidth = 260;
constexpr int kVisibleTypes = 24;

} // namespace

ReferenceTypeBar::ReferenceTypeBar(EditedRecord& record)
    : m_record(record), m_types(new QComboBox), m_options(new QToolButton)
{
    auto* label = new QLabel(qLocalString("Reference T&ype:"));
    label->setBuddy(m_types);
    m_types->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_types->setMinimumContentsLength(kTypeNameLength);
    m_types->setMaximumWidth(kMaxPopupWidth);
    m_types->setMaxVisibleItems(kVisibleTypes);
    m_types->setFocusPolicy(Qt::TabFocus); // After a click the caret stays in its field.
    m_options->setIcon(LoadIcon("view-visible"));
    m_options->setToolTip(qLocalString("Show or Hide Fields"));
    m_options->setAccessibleName(m_options->toolTip());
    m_options->setAutoRaise(true);
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setMenu(new QMenu(this));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargins);
    layout->addWidget(label);
    layout->addWidget(m_types, 1);
    layout->addStretch();
    layout->addWidget(m_options);

    connect(m_types, &QComboBox::activated, this,
            [this] { RunReportingFailures([this] { m_record.setType(SelectedRefType(*m_types)); }); });
    connect(m_options->menu(), &QMenu::aboutToShow, this, &ReferenceTypeBar::fillOptionsMenu);
    for (const auto signal : {&EditedRecord::loaded, &EditedRecord::contentChanged})
        connect(&record, signal, this, &ReferenceTypeBar::showType);
    connect(&record, &EditedRecord::stateChanged, this, &ReferenceTypeBar::showState);
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](PreferencesChanged&) { loadReferenceTypesPopup(); });
    loadReferenceTypesPopup();
    showState();
}

void ReferenceTypeBar::fillOptionsMenu()
{
    QMenu& menu = *m_options->menu();
    menu.clear();
    const auto addToggle = [&](const char* title, Common::CPrefBool& preference) {
        QAction* action = menu.addAction(qLocalString(title), [&preference](bool on) { preference = on; });
        action->setCheckable(true);
        action->setChecked(preference);
        return action;
    };
    // A new reference always shows them.
    addToggle("Show &Empty Fields", bShowEmptyFields)->setEnabled(!m_record.IsNewRecord());
    addToggle("Show &Rating Field", bShowRatingInReferenceViews);
}

void ReferenceTypeBar::loadReferenceTypesPopup()
{
    LoadVisibleReferenceTypesIntoPopup(*m_types);
    showType();
}

void ReferenceTypeBar::showType()
{
    if (!m_record.hasRecord())
        return m_types->setCurrentIndex(-1); // Not the last one's type, nor the default.
    SelectRefType(*m_types, getReferenceTypeId(m_record.record()));
}

void ReferenceTypeBar::showState()
{
    m_types->setEnabled(!m_record.isReadOnly());
    m_options->setEnabled(m_record.hasRecord());
}
