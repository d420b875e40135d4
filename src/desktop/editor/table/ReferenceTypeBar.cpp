/*
 * Ties a combo box to the edited record's type and fills a menu that switches two display
 * preferences. Data runs both ways: the user's choice goes into the record, and the record's
 * signals make the popup show the type again. Neither widget keeps a copy of the type, so the
 * record stays the one source for it. A change of preferences reloads the list, after which the
 * selection is set anew.
 */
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

ReferenceTypePopup::ReferenceTypePopup(EditedRecord& record) : m_record(record)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kTypeNameLength);
    setMaximumWidth(kMaxPopupWidth);
    setMaxVisibleItems(kVisibleTypes);
    setFocusPolicy(Qt::TabFocus); // After a click the caret stays in its field.
    // QComboBox emits activated for the user's choice but not for setCurrentIndex, so showing a
    // loaded record's type doesn't write it back.
    connect(this, &QComboBox::activated, this,
            [this] { RunReportingFailures([this] { m_record.setType(SelectedRefType(*this)); }); });
    for (const auto signal : {&EditedRecord::loaded, &EditedRecord::contentChanged})
        connect(&record, signal, this, &ReferenceTypePopup::showType);
    connect(&record, &EditedRecord::stateChanged, this, [this] { setEnabled(!m_record.isReadOnly()); });
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](PreferencesChanged&) { loadReferenceTypesPopup(); });
    // The connections above tell only of later changes, so the list and the enabled state are set
    // once here.
    loadReferenceTypesPopup();
    setEnabled(!m_record.isReadOnly());
}

void ReferenceTypePopup::loadReferenceTypesPopup()
{
    LoadVisibleReferenceTypesIntoPopup(*this);
    showType();
}

void ReferenceTypePopup::showType()
{
    // The type is read from the record below, so the case without one has to leave first.
    if (!m_record.hasRecord())
        return setCurrentIndex(-1); // Not the last one's type, nor the default.
    SelectRefType(*this, getReferenceTypeId(m_record.record()));
}

ReferenceTypeBar::ReferenceTypeBar(EditedRecord& record) : m_record(record), m_options(new QToolButton)
{
    auto* types = new ReferenceTypePopup(record);
    auto* label = new QLabel(qLocalString("Reference T&ype:"));
    // The mnemonic in a QLabel's text works only through a buddy, which then gets the keyboard.
    label->setBuddy(types);
    m_options->setIcon(LoadIcon("view-visible"));
    m_options->setToolTip(qLocalString("Show or Hide Fields"));
    m_options->setAccessibleName(m_options->toolTip());
    m_options->setAutoRaise(true);
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setMenu(new QMenu(this));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargins);
    layout->addWidget(label);
    layout->addWidget(types, 1);
    layout->addStretch();
    layout->addWidget(m_options);

    // Filling the menu at each opening reads the check marks afresh, so the bar needn't listen for
    // preferences.
    connect(m_options->menu(), &QMenu::aboutToShow, this, &ReferenceTypeBar::fillOptionsMenu);
    const auto showState = [this] { m_options->setEnabled(m_record.hasRecord()); };
    connect(&record, &EditedRecord::stateChanged, this, showState);
    showState();
}

void ReferenceTypeBar::fillOptionsMenu()
{
    QMenu& menu = *m_options->menu();
    // Without this, each opening would add the two entries once more.
    menu.clear();
    const auto addToggle = [&](const char* title, Common::CPrefBool& preference) {
        // The preference is held by reference and must outlive the action. The lambda runs on
        // triggered, which setChecked doesn't emit, so filling the menu writes no preference.
        QAction* action = menu.addAction(qLocalString(title), [&preference](bool on) { preference = on; });
        action->setCheckable(true);
        action->setChecked(preference);
        return action;
    };
    // A new reference always shows them.
    addToggle("Show &Empty Fields", bShowEmptyFields)->setEnabled(!m_record.IsNewRecord());
    addToggle("Show &Rating Field", bShowRatingInReferenceViews);
}
