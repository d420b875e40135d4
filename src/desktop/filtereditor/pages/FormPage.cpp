/*
 * Builds a form from a table of controls and carries each value between its widget and the
 * document. The constructor makes one row per control in table order, so a row's index equals its
 * control's index, which the enabling rules rely on. LoadData fills the widgets and keeps the raw
 * texts, StoreData writes back what valueOf reads, and UpdateControlStates runs after a load and
 * after user clicks. Rows and signal handlers refer to the controls inside the table, so the table
 * must outlive the page.
 */
#include "desktop/filtereditor/pages/FormPage.h"

#include "desktop/filtereditor/document/ConnectionEditorDocument.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/RadioColumn.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using Kind = FormControl::Kind;

namespace {

// Dynamic property on a popup: set when the user picks an entry, cleared by load. It lets valueOf
// tell a real choice from an index set by code.
constexpr char kChosen[] = "chosenByUser";
constexpr std::uint32_t kSourceType = static_cast<std::uint32_t>(RefType::JournalArticle);

} // namespace

FormPage::FormPage(const FormTable& table)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    m_rows.reserve(table.controls.size());
    for (const FormControl& control : table.controls)
        addRow(control);
    // Check box rows pass a null label, because their text belongs to the box itself.
    for (const Row& row : m_rows)
        form->addRow(row.label, row.widget);
}

void FormPage::addRow(const FormControl& control)
{
    Row row{.control = &control, .widget = nullptr};
    const QString label = qLocalString(control.label);
    switch (control.kind) {
    case Kind::Text:
    case Kind::Secret:
    case Kind::Number:
        row.widget = row.text = new QLineEdit;
        if (control.kind == Kind::Secret)
            row.text->setEchoMode(QLineEdit::Password);
        // Seven digits' width limits only the size of the field; the accepted range comes from the
        // rule attached in load.
        if (control.kind == Kind::Number)
            row.text->setMaximumWidth(row.text->fontMetrics().horizontalAdvance("0000000"));
        break;
    case Kind::Choice:
    case Kind::Field:
    case Kind::RefType:
    case Kind::Encoding:
    case Kind::RecordSyntax:
    case Kind::SourceTag:
        // The tables give options only to Choice popups. The other popups start empty here and get
        // their entries in load.
        row.widget = row.popup = new QComboBox;
        row.popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const FormControl::Option& option : control.options)
            row.popup->addItem(qLocalString(option.title));
        // The popup pointer is copied because the row is local to this call, while the control is
        // captured by reference and lives in the table. The activated signal comes from user
        // choices and not from setCurrentIndex, so loading doesn't mark a popup as chosen.
        connect(row.popup, &QComboBox::activated, this, [this, popup = row.popup, &control] {
            popup->setProperty(kChosen, true);
            // The cast gives null when the document is gone as well as when it is not a
            // connection, so the syntax step is skipped in both cases.
            if (auto* connection = qobject_cast<ConnectionEditorDocument*>(m_pDoc.data());
                connection && control.kind == Kind::RecordSyntax)
                connection->useRecordSyntax(popup->currentText());
            UpdateControlStates();
        });
        break;
    case Kind::Radio: {
        QStringList titles;
        for (const FormControl::Option& option : control.options)
            titles << qLocalString(option.title);
        // Button ids serve as positions in the options: load looks up a button by position and
        // positionOf returns the checked id.
        row.buttons = MakeRadioColumn(titles, row.widget);
        connect(row.buttons, &QButtonGroup::idClicked, this, &FormPage::UpdateControlStates);
        break;
    }
    case Kind::Check:
    case Kind::Delimiter:
        row.check = new QCheckBox(label);
        connect(row.check, &QCheckBox::clicked, this, &FormPage::UpdateControlStates);
        if (control.kind == Kind::Check) {
            row.widget = row.check;
            break;
        }
        row.widget = new QWidget;
        auto* line = new QHBoxLayout(row.widget);
        line->setContentsMargins({});
        row.text = new QLineEdit;
        row.text->setMaximumWidth(row.text->fontMetrics().horizontalAdvance("MMMMMM"));
        line->addWidget(row.check);
        line->addWidget(row.text);
        line->addStretch();
        break;
    }
    if (!row.check)
        row.label = new QLabel(label);
    // A delimiter row has both a text and a check box, and the name goes to the box. Controls that
    // share a parameter and differ only in modifier get the same object name.
    QWidget* named = row.text && !row.check ? row.text
                     : row.popup            ? row.popup
                     : row.check            ? row.check
                                            : row.widget;
    named->setObjectName(QString("parameter%1").arg(static_cast<int>(control.parameter)));
    m_rows.push_back(row);
}

// States are updated once every row is loaded, since a control may depend on any other row and the
// setters used in loading don't fire the click signals.
void FormPage::LoadData(FilterEditorDocument& document)
{
    m_pDoc = &document;
    for (Row& row : m_rows)
        load(row, document);
    UpdateControlStates();
}

void FormPage::load(Row& row, FilterEditorDocument& document)
{
    const FormControl& control = *row.control;
    row.loaded = document.GetParam(control.parameter, control.modifier);
    const int number = document.GetParamInt(control.parameter, control.modifier);
    // From here on the loaded text counts as the value again, until the user picks an entry.
    if (row.popup)
        row.popup->setProperty(kChosen, false);
    // Turns a stored number into a position among the options. With the values 0, 2, 3, 1, 4 a
    // stored 1 gives position 3; a number not listed gives 0.
    const auto positionOfValue = [&] {
        const auto found = std::ranges::find(control.options, number, &FormControl::Option::value);
        return found == control.options.end() ? 0 : static_cast<int>(found - control.options.begin());
    };
    switch (control.kind) {
    case Kind::Text:
    case Kind::Secret: row.text->setText(row.loaded); break;
    case Kind::Number: {
        NumberFieldValidator::Rule rule = control.range;
        const bool tooSmall = number < control.smallest;
        // The stored number becomes the field's default, so the rule is rebuilt on each load. With
        // smallest 6 and default 8, a stored 3 shows 8, while a stored 12 shows 12 and makes 12
        // the default.
        rule.defaultValue = tooSmall ? control.range.defaultValue : number;
        if (control.blankWhenUnset)
            rule.canBeBlank = rule.defaultIsBlank = row.loaded.trimmed().isEmpty();
        NumberFieldValidator::addTextField(row.text, rule);
        row.text->setText(tooSmall ? QString::number(rule.defaultValue) : row.loaded);
        break;
    }
    case Kind::Choice: row.popup->setCurrentIndex(positionOfValue()); break;
    // A Radio control needs at least one option, because the button found is used without a null
    // check.
    case Kind::Radio: row.buttons->button(positionOfValue())->setChecked(true); break;
    case Kind::Check:
        row.check->setChecked(control.onText ? row.loaded == control.onText : number != 0);
        break;
    // An empty text means off. The "$" is only a suggestion for when the box gets checked; valueOf
    // returns empty text while it is off.
    case Kind::Delimiter:
        row.check->setChecked(!row.loaded.isEmpty());
        row.text->setText(row.loaded.isEmpty() ? "$" : row.loaded);
        break;
    case Kind::Field:
        LoadSpecialFieldsIntoPopup(*row.popup, "Generic", static_cast<Field>(number));
        // A field that the list lacks, or none, shows as none: the list's first would be taken for the one
        // that is stored, while the text goes nowhere.
        if (row.popup->findData(number) < 0)
            row.popup->setCurrentIndex(-1);
        break;
    case Kind::RefType: LoadRefTypesIntoPopup(*row.popup, static_cast<RefType>(number)); break;
    case Kind::Encoding:
    case Kind::RecordSyntax:
        if (control.kind == Kind::Encoding)
            LoadEncodingsIntoPopup(*row.popup);
        else
            LoadRecordSyntaxesIntoPopup(*row.popup);
        // A name that the engine doesn't list is kept as it is.
        if (!row.loaded.isEmpty() && row.popup->findText(row.loaded) < 0)
            row.popup->addItem(row.loaded);
        // A text that isn't empty is found by now, having been added if it was missing. An empty
        // one falls back to the first entry unless the list has an empty entry.
        row.popup->setCurrentIndex(std::max(row.popup->findText(row.loaded), 0));
        break;
    case Kind::SourceTag: loadSourceTags(row, document); break;
    }
}

// Rebuilds the popup on each load from the current template rows. Tags "SO", "", "SO", "JN" give
// None, SO and JN. A stored tag that no row has shows as None, but valueOf still returns it until
// the user chooses.
void FormPage::loadSourceTags(Row& row, FilterEditorDocument& document)
{
    QComboBox& popup = *row.popup;
    popup.clear();
    popup.addItem(qLocalString("None"), QString());
    const int rows = document.GetParamInt(Parameter::TemplateRowCount, kSourceType);
    for (int index = 0; index < rows; ++index) {
        const QString tag =
            document.GetParam(Parameter::TemplateTag, Quillmark::TemplateRow(RefType::JournalArticle, index));
        if (!tag.isEmpty() && popup.findData(tag) < 0)
            popup.addItem(tag, tag);
    }
    popup.setCurrentIndex(std::max(popup.findData(row.loaded), 0));
}

// Disabled controls are written too, so a value survives while its controlling box is off.
void FormPage::StoreData(FilterEditorDocument& document)
{
    for (const Row& row : m_rows)
        document.SetParam(row.control->parameter, valueOf(row), row.control->modifier);
}

QString FormPage::valueOf(const Row& row) const
{
    const FormControl& control = *row.control;
    const bool chosen = row.popup && row.popup->property(kChosen).toBool();
    switch (control.kind) {
    case Kind::Text:
    case Kind::Secret: return row.text->text();
    case Kind::Number: {
        // As the field will show it once it is left, where an entry out of its range, saved while it was
        // being typed, was stored as it stood.
        const std::optional<int> settled = NumberFieldValidator::settledNumber(*row.text);
        // When both readings agree the text is kept as typed, apart from outer spaces. Otherwise
        // the settled number is stored, or empty text if there is none.
        if (settled == NumberFieldValidator::validatedNumber(*row.text))
            return row.text->text().trimmed();
        return settled ? QString::number(*settled) : QString();
    }
    case Kind::Choice:
    // Stores the option's value and not its position, the reverse of positionOfValue in load.
    case Kind::Radio: return QString::number(control.options[positionOf(row)].value);
    case Kind::Check:
        // An entry with onText needs offText as well, or the off state is stored as empty text.
        if (control.onText)
            return row.check->isChecked() ? control.onText : control.offText;
        return row.check->isChecked() ? "1" : "0";
    case Kind::Delimiter: return row.check->isChecked() ? row.text->text() : QString();
    // The popup may show nothing or another entry for a stored value it lacks, so the loaded text
    // is returned unless the user chose.
    case Kind::Field:
        return chosen ? QString::number(static_cast<int>(SelectedField(*row.popup))) : row.loaded;
    case Kind::RefType:
        return chosen ? QString::number(static_cast<int>(SelectedRefType(*row.popup))) : row.loaded;
    case Kind::Encoding:
    case Kind::RecordSyntax: return row.popup->currentText();
    case Kind::SourceTag: return chosen ? row.popup->currentData().toString() : row.loaded;
    }
    return {};
}

// The number that enabledAt is compared with. No checked button and no current entry both count as
// 0, as do plain text rows.
int FormPage::positionOf(const Row& row) const
{
    if (row.check)
        return row.check->isChecked() ? 1 : 0;
    if (row.buttons)
        return std::max(row.buttons->checkedId(), 0);
    return row.popup ? std::max(row.popup->currentIndex(), 0) : 0;
}

void FormPage::UpdateControlStates()
{
    for (Row& row : m_rows) {
        const FormControl& control = *row.control;
        if (control.enabledBy < 0)
            continue;
        // The controlling row counts by its position even if it is itself disabled. For enabledAt
        // {2}, only the third option enables this row.
        const bool enabled = std::ranges::count(control.enabledAt, positionOf(m_rows[control.enabledBy])) > 0;
        if (control.kind == Kind::Delimiter)
            row.text->setEnabled(enabled);
        else
            row.widget->setEnabled(enabled);
        if (row.label)
            row.label->setEnabled(enabled);
    }
    // The delimiter of MARC records is its own check box's.
    for (Row& row : m_rows) {
        // This loop runs last, so the row's own box decides whether its text can be edited.
        if (row.control->kind == Kind::Delimiter)
            row.text->setEnabled(row.check->isChecked());
    }
}
