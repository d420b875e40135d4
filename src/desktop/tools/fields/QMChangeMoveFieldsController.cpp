/*
 * Lets the user describe a field change on one tab or a move or copy on the other, and hands the
 * result out as a FieldChange or FieldMove. The controls feed enableOK(), which judges only the
 * tab in front, so OK can be pressed only when that tab's request is complete. After the dialog is
 * accepted, isMove() tells which of change() and move() to read. The radio buttons' ids double as
 * the values of Edit and Place, so the order of the titles, the row numbers tested here and those
 * enums must change together.
 */
#include "desktop/tools/fields/QMChangeMoveFieldsController.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/tools/fields/StyledTextEntry.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/ServiceText.h"
#include "foundation/text/TextCase.h"
#include "gateway/FieldNames.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/ScrollingPage.h"
#include "widgets/frames/WindowFrame.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>

using FieldChange = CChangeMoveFieldsController::FieldChange;
using FieldMove = CChangeMoveFieldsController::FieldMove;

namespace {

constexpr const char* kSelectAField = "Select a field...";

// Ids count from 0 in the order of the titles, and the object names follow them, as in
// "changeWhere0". The first button starts out checked, so the list of titles must not be empty.
// Checking it in code emits no idClicked, so callers set the matching state of other controls
// themselves.
QButtonGroup* addRadios(QWidget* owner, QBoxLayout& layout, std::initializer_list<const char*> titles,
                        const char* name)
{
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const char* title : titles) {
        auto* button = new QRadioButton(qLocalString(title));
        button->setObjectName(QString("%1%2").arg(name).arg(id));
        group->addButton(button, id++);
        layout.addWidget(button);
    }
    group->button(0)->setChecked(true);
    return group;
}

// Once a field is chosen, the pop-up offers fields only.
void dropPrompt(QComboBox& popup)
{
    // Data 0 marks the prompt. It stays while it is itself the current item; once it has gone, the
    // first item is a field and further calls do nothing.
    if (popup.count() > 0 && popup.itemData(0).toInt() == 0 && popup.currentIndex() > 0)
        popup.removeItem(0);
}

} // namespace

// The prompt becomes the current item, as the first one added to an empty pop-up, so a choice made
// earlier is lost unless the caller restores it.
void LoadFieldsIntoPopup(QComboBox& popup, std::string_view list)
{
    popup.clear();
    popup.addItem(qLocalString(kSelectAField), 0);
    for (const auto& [field, label] : GetFieldList(list))
        popup.addItem(QString::fromStdString(label), static_cast<int>(field));
    KeepNamesPopupNarrow(popup);
}

Field ChosenField(const QComboBox& popup)
{
    return static_cast<Field>(popup.currentData().toInt());
}

QMChangeMoveFieldsController::QMChangeMoveFieldsController(QWidget* parent)
    : QDialog(parent),
      m_tabs(new QTabWidget),
      m_changeField(new QComboBox),
      m_case(new QComboBox),
      m_from(new QComboBox),
      m_to(new QComboBox),
      m_spaceBefore(new QCheckBox(qLocalString("Include a space &before the inserted text"))),
      m_spaceAfter(new QCheckBox(qLocalString("Include a space &after the inserted text"))),
      m_dontMoveEmpty(new QCheckBox(qLocalString("&Don't move or copy empty fields"))),
      m_text(new StyledTextEntry)
{
    setWindowTitle(qLocalString("Change/Move/Copy Fields"));
    setObjectName("changeMoveFields");
    m_tabs->addTab(ScrollingPage(createChangeTab()), qLocalString("Change Fields"));
    m_tabs->addTab(ScrollingPage(createMoveTab()), qLocalString("Move/Copy Fields"));
    QMHelpContext::setSecretIdentity(this, "Change Fields");
    // Connected after both tabs are in: adding the first tab emits currentChanged, and enableOK()
    // would then use m_ok before it is set below.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        QMHelpContext::setSecretIdentity(this, tab == 0 ? "Change Fields" : "Move Fields");
        enableOK();
    });

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // No click has happened yet, so this brings the controls in line with the first radio button.
    onChangeWhere();
    enableOK();
    m_text->setFocus();
    ResizeWithinScreen(*this, sizeHint());
}

QWidget* QMChangeMoveFieldsController::createChangeTab()
{
    auto* tab = new QWidget;
    m_changeField->setObjectName("changeField");
    LoadFieldsIntoPopup(*m_changeField, "Change Move Field");
    m_case->setObjectName("case");
    // Each item carries its case as data, so the order shown is free to differ from that of the
    // enum.
    for (const auto& [title, textCase] : {std::pair{"Sentence case.", Orvane::TextCases::Sentence},
                                          {"lowercase", Orvane::TextCases::Lower},
                                          {"UPPERCASE", Orvane::TextCases::Upper},
                                          {"Capitalize Each Word", Orvane::TextCases::Capitalized},
                                          {"tOGGLE cASE", Orvane::TextCases::Toggled}})
        m_case->addItem(qLocalString(title), static_cast<int>(textCase));
    m_spaceBefore->setObjectName("spaceBefore");
    m_spaceAfter->setObjectName("spaceAfter");

    auto* field = new QFormLayout;
    field->addRow(qLocalString("&In:"), m_changeField);
    auto* where = new QVBoxLayout;
    // change() casts the checked id to Edit, so these titles must keep the order of its values.
    m_changeWhere =
        addRadios(this, *where,
                  {"Insert a&fter the field's text", "Insert bef&ore the field's text",
                   "&Replace the whole field", "C&lear the field", "Change the ca&se of the field's text:"},
                  "changeWhere");
    // The case to change to stands on its button's row, which keeps the dialog within a small screen at a
    // large font.
    auto* caseRow = new QHBoxLayout;
    // Only the button's place in the layout changes: it stays in the group with id 4, which
    // onChangeWhere() tests.
    QAbstractButton* changeCase = m_changeWhere->button(4);
    where->removeWidget(changeCase);
    caseRow->addWidget(changeCase);
    caseRow->addWidget(m_case);
    caseRow->addStretch();
    where->addLayout(caseRow);
    where->addWidget(m_spaceBefore);
    where->addWidget(m_spaceAfter);

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(field);
    layout->addLayout(where);
    auto* textLabel = new QLabel(qLocalString("Te&xt:"));
    // The shortcut has to reach the text view inside the entry, where the typing happens.
    textLabel->setBuddy(&m_text->textView());
    layout->addWidget(textLabel);
    layout->addWidget(m_text, 1);

    connect(m_changeField, &QComboBox::activated, this, [this] {
        dropPrompt(*m_changeField);
        enableOK();
    });
    connect(m_changeWhere, &QButtonGroup::idClicked, this, &QMChangeMoveFieldsController::onChangeWhere);
    connect(m_text, &StyledTextEntry::textChanged, this, &QMChangeMoveFieldsController::enableOK);
    return tab;
}

QWidget* QMChangeMoveFieldsController::createMoveTab()
{
    auto* tab = new QWidget;
    m_from->setObjectName("from");
    m_to->setObjectName("to");
    m_dontMoveEmpty->setObjectName("dontMoveEmpty");
    LoadFieldsIntoPopup(*m_from, "Change Move Field");
    LoadFieldsIntoPopup(*m_to, "Change Move Field");

    auto* fields = new QFormLayout;
    auto* action = new QHBoxLayout;
    m_moveOrCopy = addRadios(this, *action, {"&Move", "&Copy"}, "moveOrCopy");
    action->addStretch();
    fields->addRow(qLocalString("Action:"), action);
    fields->addRow(qLocalString("&From:"), m_from);
    fields->addRow(qLocalString("&To:"), m_to);
    auto* where = new QVBoxLayout;
    m_moveWhere = addRadios(this, *where,
                            {"Insert &after the destination's text", "Insert bef&ore the destination's text",
                             "&Replace the destination's text"},
                            "moveWhere");
    where->addWidget(m_dontMoveEmpty);
    // Matches the first button, which addRadios() has checked; the box is enabled only for row 2,
    // Replace.
    m_dontMoveEmpty->setEnabled(false);

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(fields);
    layout->addLayout(where);
    layout->addStretch();

    for (QComboBox* popup : {m_from, m_to}) {
        connect(popup, &QComboBox::activated, this, [this, popup] {
            dropPrompt(*popup);
            enableOK();
        });
    }
    connect(m_moveOrCopy, &QButtonGroup::idClicked, this, &QMChangeMoveFieldsController::onMoveOrCopy);
    connect(m_moveWhere, &QButtonGroup::idClicked, this,
            [this](int row) { m_dontMoveEmpty->setEnabled(row == 2); });
    return tab;
}

// Rows 0 and 1 insert after and before, 2 replaces, 3 clears and 4 changes case. Text is wanted
// for rows 0 to 2, each space box for one kind of insertion and the case for row 4, so row 3
// leaves all of these disabled.
void QMChangeMoveFieldsController::onChangeWhere()
{
    const int row = m_changeWhere->checkedId();
    m_spaceBefore->setEnabled(row == 0);
    m_spaceAfter->setEnabled(row == 1);
    m_text->setEditable(row <= 2);
    m_case->setEnabled(row == 4);
    enableOK();
}

// The copy list has the record number too. The chosen field stays where both lists have it, else the one
// listed just above it takes its place; with neither, a field is to be chosen again.
void QMChangeMoveFieldsController::onMoveOrCopy()
{
    // The choice and its neighbour are read before the list is loaded again, which clears both.
    // For example, if the copy list runs A, B, N with N chosen and the other list lacks N, B is
    // chosen after the switch to Move.
    const int current = m_from->currentIndex();
    const Field chosen = ChosenField(*m_from);
    const Field above = current > 0 ? static_cast<Field>(m_from->itemData(current - 1).toInt()) : Field::None;
    const bool copy = m_moveOrCopy->checkedId() == 1;
    LoadFieldsIntoPopup(*m_from, copy ? "Copy Field" : "Change Move Field");
    for (const Field field : {chosen, above}) {
        // The test against Field::None keeps the prompt from counting as a field that was found.
        // The index is set before dropPrompt(), which removes the prompt only when a later item is
        // current.
        if (const int index = m_from->findData(static_cast<int>(field)); field != Field::None && index >= 0) {
            m_from->setCurrentIndex(index);
            dropPrompt(*m_from);
            break;
        }
    }
    enableOK();
}

void QMChangeMoveFieldsController::enableOK()
{
    if (isMove()) {
        const Field from = ChosenField(*m_from);
        const Field to = ChosenField(*m_to);
        // Both ends must be chosen, and a field can't be moved or copied onto itself.
        m_ok->setEnabled(from != Field::None && to != Field::None && from != to);
    } else {
        const int row = m_changeWhere->checkedId();
        // Clearing and changing case, rows 3 and 4, need no text; inserting and replacing do, so
        // an empty replacement is refused.
        m_ok->setEnabled(ChosenField(*m_changeField) != Field::None && (row >= 3 || !m_text->isEmpty()));
    }
}

bool QMChangeMoveFieldsController::isMove() const
{
    return m_tabs->currentIndex() == 1;
}

// A disabled box keeps its tick, so each option is passed on only with the edit it belongs to:
// tick the space before the text for row 0, then choose row 1, and spaceBefore is still false.
// Likewise, text typed earlier is left out when clearing or changing case. The comparison with
// Replace relies on the inserting edits having lower values.
FieldChange QMChangeMoveFieldsController::change() const
{
    const auto edit = static_cast<FieldChange::Edit>(m_changeWhere->checkedId());
    return {.field = ChosenField(*m_changeField),
            .edit = edit,
            .textCase = m_case->currentData().toInt(),
            .spaceBefore = edit == FieldChange::Edit::InsertAfter && m_spaceBefore->isChecked(),
            .spaceAfter = edit == FieldChange::Edit::InsertBefore && m_spaceAfter->isChecked(),
            .text = edit <= FieldChange::Edit::Replace ? ToServiceText(m_text->text())
                                                       : OVServices::StyledText{}};
}

// As in change(), a tick left in the disabled box has no effect: skipEmptySources can be true only
// with Replace.
FieldMove QMChangeMoveFieldsController::move() const
{
    const auto place = static_cast<FieldMove::Place>(m_moveWhere->checkedId());
    return {.source = ChosenField(*m_from),
            .destination = ChosenField(*m_to),
            .place = place,
            .copy = m_moveOrCopy->checkedId() == 1,
            .skipEmptySources = place == FieldMove::Place::Replace && m_dontMoveEmpty->isChecked()};
}
