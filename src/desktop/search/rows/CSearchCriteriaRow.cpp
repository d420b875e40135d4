/*
 * Lays out a criteria row: the joint at the left, the add and remove buttons at the right, and a
 * derived class's controls between them. The row doesn't add or remove anything itself but sends
 * signals, and is told through setPlace what its position allows. The order in the layout is also
 * the order of the Tab key.
 */
#include "desktop/search/rows/CSearchCriteriaRow.h"

#include "desktop/search/CGlobalSearchSettings.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"

#include <QHBoxLayout>
#include <QToolButton>

// Members are initialized in the order of their declaration, and addButton appends to m_layout. So
// the layout must be declared before the buttons, and m_add before m_remove to stand left of it.
CSearchCriteriaRow::CSearchCriteriaRow()
    : m_layout(new QHBoxLayout(this)),
      m_joint(new ChoicePopup<SearchOp>(qLocalString("Operator"))),
      m_add(addButton("list-add", "Add a row")),
      m_remove(addButton("list-remove", "Remove this row"))
{
    m_layout->setContentsMargins({});
    m_layout->insertWidget(0, m_joint, 0, Qt::AlignTop);
    setJoint(SearchOp::And);
    // So that the first row's controls line up with those below.
    QSizePolicy policy = m_joint->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_joint->setSizePolicy(policy);

    connect(m_joint, &QComboBox::currentIndexChanged, this, &CSearchCriteriaRow::changed);
    connect(m_add, &QToolButton::clicked, this, &CSearchCriteriaRow::addRequested);
    connect(m_remove, &QToolButton::clicked, this, &CSearchCriteriaRow::removeRequested);
}

void CSearchCriteriaRow::setJoint(SearchOp joint)
{
    m_joint->load(CGlobalSearchSettings::GetBooleanOperations(), joint);
}

void CSearchCriteriaRow::setPlace(bool first, bool canAdd, bool canRemove)
{
    m_joint->setHidden(first);
    m_add->setEnabled(canAdd);
    m_remove->setEnabled(canRemove);
}

QWidget* CSearchCriteriaRow::chainTabOrder(QWidget* previous)
{
    // With a null `previous` the chain starts at the joint. Each layout item must be a widget, as
    // a spacer would give a null control.
    for (int index = 0; index < m_layout->count(); ++index) {
        QWidget* control = m_layout->itemAt(index)->widget();
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
    return previous;
}

void CSearchCriteriaRow::addControl(QWidget* control, int stretch)
{
    // Takes the add button's index and pushes the buttons right: the first control goes to 1,
    // after the joint, and the second to 2.
    m_layout->insertWidget(m_layout->indexOf(m_add), control, stretch, Qt::AlignTop);
}

QToolButton* CSearchCriteriaRow::addButton(std::string_view icon, std::string_view title)
{
    auto* button = new QToolButton;
    button->setIcon(LoadIcon(icon));
    button->setToolTip(qLocalString(title));
    button->setAccessibleName(button->toolTip());
    button->setAutoRaise(true);
    m_layout->addWidget(button, 0, Qt::AlignTop);
    return button;
}
