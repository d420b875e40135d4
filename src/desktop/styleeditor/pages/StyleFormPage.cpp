/*
 * Turns a table of controls into a form page and carries each setting from the style to its widget
 * and back. The constructor makes one row per control in the order of the table, so an index into
 * the table, such as enabledBy, is also an index into m_rows. LoadData fills the widgets and then
 * works out which are enabled, a click or a choice works that out again, and StoreData writes the
 * rows in order before it runs the table's afterStore. Rows point into the table, which therefore
 * has to outlive the page and stay unchanged.
 */
#include "desktop/styleeditor/pages/StyleFormPage.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/styleeditor/pages/TemplateField.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "services/LocalNumbering.h"
#include "widgets/forms/RadioColumn.h"
#include "widgets/forms/WrappingCheckBox.h"
#include "widgets/numbers/NumberFieldValidator.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

using Kind = StyleControl::Kind;

namespace {

constexpr int kInsertTitleItem = 0;

} // namespace

StyleFormPage::StyleFormPage(const StyleFormTable& table) : m_table(table)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setRowWrapPolicy(
        QFormLayout::WrapLongRows); // A row that has no room beside its label goes under it.
    form->setLabelAlignment(Qt::AlignRight);
    m_rows.reserve(table.controls.size());
    for (const StyleControl& control : table.controls)
        addRow(control);
    // A check box carries its own text, has no label and takes the whole width. A heading, a
    // template and a comments field have the label on one line and the widget on the next.
    for (const Row& row : m_rows) {
        if (row.label && row.control->kind != Kind::Heading && row.control->kind != Kind::Template &&
            row.control->kind != Kind::Comments)
            form->addRow(row.label, row.widget);
        else if (row.label)
            form->addRow(row.label), form->addRow(row.widget);
        else
            form->addRow(row.widget);
        // A note under its popup, across the page, so that it can take as many lines as it needs.
        if (row.note)
            form->addRow(row.note);
    }
    // Listens to the focus of the whole application, so only a page that has such a control
    // connects.
    if (std::ranges::any_of(table.controls, &StyleControl::insertsFollowFocus))
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* focused) { followFocus(focused); });
}

// Pointers that a kind doesn't use stay null. positionOf(), showNote() and the choice of `named`
// below test them to tell the kinds apart.
void StyleFormPage::addRow(const StyleControl& control)
{
    Row row{.control = &control};
    const QString label = qLocalString(control.label);
    switch (control.kind) {
    case Kind::Heading: {
        row.label = new QLabel(label);
        QFont bold = row.label->font();
        bold.setBold(true);
        row.label->setFont(bold);
        row.label->setContentsMargins(0, row.label->fontMetrics().height() / 2, 0, 0);
        // An empty widget without height, since UpdateControlStates() uses row.widget unchecked
        // for headings too.
        row.widget = new QWidget;
        row.widget->setFixedHeight(0);
        break;
    }
    case Kind::Text:
    case Kind::Info:
    case Kind::Number:
        row.widget = row.text = new QLineEdit;
        // What only tells about the style shows as text, as the filter editor's does, not as a field that
        // takes no typing.
        row.text->setReadOnly(control.kind == Kind::Info);
        if (control.kind == Kind::Info) {
            row.text->setFrame(false);
            QPalette onThePage = row.text->palette();
            onThePage.setColor(QPalette::Base, Qt::transparent);
            row.text->setPalette(onThePage);
        }
        if (control.kind == Kind::Number)
            row.text->setMaximumWidth(row.text->fontMetrics().horizontalAdvance("0000000"));
        break;
    case Kind::Check:
        row.widget = row.check = new WrappingCheckBox(label);
        // clicked comes from the user, not from setChecked(), so load() can fill row after row
        // without the states being worked out from a half-loaded page. idClicked and activated
        // below are chosen alike.
        connect(row.check, &QCheckBox::clicked, this, &StyleFormPage::UpdateControlStates);
        break;
    case Kind::Radio: {
        QStringList titles;
        for (const StyleControl::Option& option : control.options)
            titles << qLocalString(option.title);
        // load() and positionOf() take the ids of these buttons as positions in `options`, counted
        // from 0.
        row.buttons = MakeRadioColumn(titles, row.widget);
        connect(row.buttons, &QButtonGroup::idClicked, this, &StyleFormPage::UpdateControlStates);
        break;
    }
    case Kind::Choice: {
        row.widget = new QWidget;
        auto* column = new QVBoxLayout(row.widget);
        column->setContentsMargins({});
        row.popup = new QComboBox;
        row.popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const StyleControl::Option& option : control.options)
            row.popup->addItem(qLocalString(option.title));
        column->addWidget(row.popup, 0, Qt::AlignLeft);
        if (std::ranges::any_of(control.options, [](const auto& option) { return option.note != nullptr; })) {
            row.note = new QLabel;
            row.note->setWordWrap(true);
        }
        // `row` is a local that is copied into m_rows at the end, so the handler keeps the index
        // that the copy will get instead of a reference to the local.
        connect(row.popup, &QComboBox::activated, this, [this, index = m_rows.size()] {
            showNote(m_rows[index]);
            UpdateControlStates();
        });
        break;
    }
    case Kind::Template: {
        row.widget = new QWidget;
        auto* line = new QHBoxLayout(row.widget);
        line->setContentsMargins({});
        row.field = new TemplateField;
        row.inserts = MakeInsertPopup(*row.field, control.insertNames);
        // load() removes whatever comes after this many items before it adds the fields of the
        // type.
        row.fixedInserts = row.inserts->count();
        line->addWidget(row.field, 1);
        line->addWidget(row.inserts, 0, Qt::AlignTop);
        break;
    }
    case Kind::Comments:
        row.widget = row.comments = new QTextEdit;
        // Tab goes on to the next control instead of typing a tab into the comments.
        row.comments->setTabChangesFocus(true);
        row.comments->setMinimumHeight(row.comments->fontMetrics().lineSpacing() * 6);
        break;
    }
    if (!row.label && !row.check)
        row.label = new QLabel(label);
    // The widget that the user works with, since row.widget is a mere container for a popup or a
    // template. Its object name is the string key, not the translated label, and isn't unique
    // where a table uses a label twice.
    QWidget* named = row.field      ? row.field
                     : row.popup    ? row.popup
                     : row.text     ? row.text
                     : row.check    ? row.check
                     : row.comments ? static_cast<QWidget*>(row.comments)
                                    : row.widget;
    named->setObjectName(control.label);
    // A field's label takes the key that reaches it.
    if (row.label && (row.text || row.popup || row.field || row.comments) && control.kind != Kind::Info)
        row.label->setBuddy(named);
    m_rows.push_back(row);
}

void StyleFormPage::LoadData(StyleEditorDocument& document)
{
    for (Row& row : m_rows)
        load(row, document);
    // Only after the last row, since the state of a control depends on what another one shows.
    UpdateControlStates();
}

void StyleFormPage::load(Row& row, StyleEditorDocument& document)
{
    const StyleControl& control = *row.control;
    const StyleValue& value = control.value;
    // From the code in the style to the position of its option: with options of codes 0, 5 and 1,
    // code 5 gives position 1. Called for radio buttons and popups only, as the other kinds may
    // have no `number` to call.
    const auto positionOfValue = [&] {
        const int number = value.number(document);
        const auto found = std::ranges::find(control.options, number, &StyleControl::Option::value);
        return found == control.options.end() ? control.unknownAt
                                              : static_cast<int>(found - control.options.begin());
    };
    switch (control.kind) {
    case Kind::Heading: break;
    case Kind::Info: row.text->setText(control.info(document)); break;
    case Kind::Text: row.text->setText(ToQString(value.text(document).text())); break;
    case Kind::Number: {
        const int number = value.number(document);
        NumberFieldValidator::addTextField(row.text, {.defaultValue = number});
        row.text->setText(QString::number(number));
        break;
    }
    case Kind::Check: row.check->setChecked(value.number(document) != 0); break;
    case Kind::Radio:
        // button() gives null for an id that no button has, and then the checked button stays as
        // it was.
        if (QAbstractButton* button = row.buttons->button(positionOfValue()))
            button->setChecked(true);
        break;
    case Kind::Choice:
        row.popup->setCurrentIndex(positionOfValue());
        // setCurrentIndex() doesn't emit activated, so the note has to be brought up to date here.
        showNote(row);
        break;
    case Kind::Template:
        // A copy, since `groups` gives a reference into the style. store() puts it back if the
        // field is untouched.
        row.loadedGroups = value.groups(document);
        row.field->setGroups(row.loadedGroups, control.refType);
        if (control.insertsTypeFields) {
            // By their names as they are now, as the template shows them.
            while (row.inserts->count() > row.fixedInserts)
                row.inserts->removeItem(row.inserts->count() - 1);
            // Never shown, it only collects the names. The separator counts as an item too: 10
            // fixed inserts and 5 fields make 16 items, of which the loop above removes 6 at the
            // next load.
            QComboBox fields;
            LoadFieldsIntoPopup(fields, MapRefType::QMtoGlobal(control.refType));
            if (fields.count() > 0)
                row.inserts->insertSeparator(row.inserts->count());
            for (int item = 0; item < fields.count(); ++item)
                row.inserts->addItem(fields.itemText(item), fields.itemText(item));
        }
        row.inserts->setCurrentIndex(kInsertTitleItem);
        // Qt keeps a child that was disabled itself disabled when its parent is enabled, so
        // UpdateControlStates() doesn't undo this.
        if (control.insertsFollowFocus)
            row.inserts->setEnabled(false);
        break;
    case Kind::Comments: SetStyledText(*row.comments->document(), value.text(document)); break;
    }
}

// Disabled rows are stored too. The order matters where two controls share one setting, because
// the later one adjusts what the earlier one wrote, and afterStore copies values that the rows
// must have written before.
void StyleFormPage::StoreData(StyleEditorDocument& document)
{
    for (const Row& row : m_rows)
        store(row, document);
    if (m_table.afterStore)
        m_table.afterStore(document.style());
}

void StyleFormPage::store(const Row& row, StyleEditorDocument& document) const
{
    const StyleControl& control = *row.control;
    const StyleValue& value = control.value;
    switch (control.kind) {
    case Kind::Heading:
    case Kind::Info: break;
    case Kind::Text: value.setText(document, CStyledString(row.text->text().toStdWString())); break;
    // Cast as it stands, 70000 would become 4464. A field that settles on no number stores 0.
    case Kind::Number:
        // As the field will show it once it is left, where an entry out of its range, stored as it stands,
        // would have wrapped around 16 bits.
        value.setNumber(
            document, static_cast<std::int16_t>(NumberFieldValidator::settledNumber(*row.text).value_or(0)));
        break;
    case Kind::Check: value.setNumber(document, row.check->isChecked() ? 1 : 0); break;
    case Kind::Radio:
    case Kind::Choice:
        // A code without an option was shown at unknownAt and is stored as the code of that
        // option. The test keeps an empty list of options from being read.
        if (const int position = positionOf(row); position < static_cast<int>(control.options.size()))
            value.setNumber(document, control.options[position].value);
        break;
    case Kind::Template:
        // What the user didn't touch keeps its groups, also those that the text can't show, and what was
        // typed and undone since the last store leaves the groups as they were loaded.
        value.groups(document) =
            row.field->isUntouched() ? row.loadedGroups : row.field->groups(control.refType);
        break;
    case Kind::Comments:
        value.setText(document, styledStringFromAttributedString(*row.comments->document()));
        break;
    }
}

// The position that enabledAt is compared with: 0 or 1 for a check box, else the place of the
// option and not its code. Qt's -1 for no choice counts as 0, as do kinds without a choice.
int StyleFormPage::positionOf(const Row& row) const
{
    if (row.check)
        return row.check->isChecked() ? 1 : 0;
    if (row.buttons)
        return std::max(row.buttons->checkedId(), 0);
    return row.popup ? std::max(row.popup->currentIndex(), 0) : 0;
}

// Follows the chain of enablers upwards, so a box that is on enables nothing while it is itself
// disabled. The chain has to end at a control with enabledBy -1; a circle would recurse without
// end.
bool StyleFormPage::isEnabled(const Row& row) const
{
    const StyleControl& control = *row.control;
    if (control.enabledBy < 0)
        return true;
    const Row& enabler = m_rows[control.enabledBy];
    return isEnabled(enabler) && std::ranges::count(control.enabledAt, positionOf(enabler)) > 0;
}

// Works from positions, not from the enabled flags of the widgets, so the order of the rows makes
// no difference. The label isn't a child of the widget and is set separately.
void StyleFormPage::UpdateControlStates()
{
    for (Row& row : m_rows) {
        const bool enabled = isEnabled(row);
        row.widget->setEnabled(enabled);
        if (row.label)
            row.label->setEnabled(enabled);
    }
}

void StyleFormPage::followFocus(QWidget* focused)
{
    // Focus that leaves the application, or goes into the popup's own list, changes nothing.
    if (!focused)
        return;
    for (Row& row : m_rows) {
        if (!row.control->insertsFollowFocus)
            continue;
        // The list of a popup is a window of its own, which isAncestorOf() on the combo box
        // doesn't look into. Without the second test below, opening the list would disable the
        // popup.
        const auto within = [focused](QWidget* widget) {
            return widget == focused || widget->isAncestorOf(focused);
        };
        if (focused == row.field)
            row.inserts->setEnabled(true);
        else if (!within(row.inserts) && !within(row.inserts->view()->window()))
            row.inserts->setEnabled(false);
    }
}

// An option without a note clears the text of the one chosen before.
void StyleFormPage::showNote(Row& row)
{
    if (!row.note)
        return;
    const int position = positionOf(row);
    const char* note = position < static_cast<int>(row.control->options.size())
                           ? row.control->options[position].note
                           : nullptr;
    row.note->setText(note ? qLocalString(note) : QString());
}
