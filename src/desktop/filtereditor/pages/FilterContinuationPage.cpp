/*
 * Edits the continuation mode, the general indentation and an indentation per tag. Two independent
 * radio choices and a number field are combined into two parameters, while the tags fill a table
 * of their own. LoadData sets the controls and then calls UpdateControlStates, which also runs on
 * each click in either choice, to enable what the choices make relevant. StoreData reads the
 * choices back by their button ids, so these ids must agree with the row constants.
 */
#include "desktop/filtereditor/pages/FilterContinuationPage.h"

#include "desktop/filtereditor/pages/TextRows.h"
#include "foundation/strings/LocalString.h"
#include "widgets/numbers/NumberFieldValidator.h"
#include "widgets/tables/QMEditableTable.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using Quillmark::FilterChoice::Continuation;

namespace {

constexpr int kIgnored = 0, kUsed = 1; // Rows of the first choice,
constexpr int kSmart = 0, kSpaces = 1; // and of the second.
// Upper limit of the number field; the lower one is 0.
constexpr int kMostSpaces = 32;
constexpr int kIndentColumn = 0;

// Stacks one radio button per title from the given grid row downwards and numbers them from 0 in
// the order of the titles. That numbering is what kIgnored, kUsed, kSmart and kSpaces refer to, so
// titles and constants must be reordered together. Each choice has a group of its own, as
// otherwise all the buttons of the page would exclude one another.
QButtonGroup* addChoice(QGridLayout& grid, int row, std::initializer_list<const char*> titles, QWidget* owner)
{
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const char* title : titles) {
        auto* button = new QRadioButton(qLocalString(title));
        group->addButton(button, id++);
        grid.addWidget(button, row++, 1, 1, 2);
    }
    return group;
}

} // namespace

FilterContinuationPage::FilterContinuationPage()
    : m_indentedSpacesText(new QLineEdit),
      m_labelIndented(new QLabel(qLocalString("Continued lines are indented:"))),
      m_labelSpaces(new QLabel(qLocalString("spaces"))),
      m_labelExceptions(new QLabel(qLocalString("Indentation of particular tags:"))),
      m_tableExceptions(new QMEditableTable("FilterContinuation")),
      m_btnClear(new QPushButton(qLocalString("Clear All"))),
      m_rows(new TextRows({qLocalString("Indentation"), qLocalString("Tag")}, {kIndentColumn}, this))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(qLocalString("Indentation of continued lines:")), 0, 0, Qt::AlignRight);
    m_ignoreIndentOption = addChoice(*grid, 0, {"Is ignored", "Is used"}, this);
    grid->addWidget(m_labelIndented, 2, 0, Qt::AlignRight);
    // The first choice takes grid rows 0 and 1, this one rows 2 and 3, and the number field
    // follows in row 4, below the button it belongs to.
    m_smartIndentOption = addChoice(*grid, 2, {"Smartly, by any amount", "By this number of spaces"}, this);
    auto* spaces = new QHBoxLayout;
    m_indentedSpacesText->setMaximumWidth(m_indentedSpacesText->fontMetrics().horizontalAdvance("MMMM"));
    spaces->addSpacing(24);
    spaces->addWidget(m_indentedSpacesText);
    spaces->addWidget(m_labelSpaces);
    spaces->addStretch();
    grid->addLayout(spaces, 4, 1, 1, 2);
    grid->addWidget(m_labelExceptions, 5, 0, 1, 3);
    grid->addWidget(m_tableExceptions, 6, 0, 1, 3);
    grid->addWidget(m_btnClear, 7, 2, Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(6, 1);

    ShowRowsIn(*m_tableExceptions, *m_rows);
    // Edits are reported only while there is a document: m_pDoc is null before the first load and
    // after the document is destroyed.
    connect(m_rows, &TextRows::edited, this, [this] {
        if (m_pDoc)
            m_pDoc->setDocumentEdited(true);
    });
    connect(m_ignoreIndentOption, &QButtonGroup::idClicked, this,
            &FilterContinuationPage::UpdateControlStates);
    connect(m_smartIndentOption, &QButtonGroup::idClicked, this,
            &FilterContinuationPage::UpdateControlStates);
    connect(m_btnClear, &QPushButton::clicked, this, &FilterContinuationPage::OnBtnPressedClear);
}

void FilterContinuationPage::LoadData(FilterEditorDocument& document)
{
    m_pDoc = &document;
    const int spaces = document.GetParamInt(Parameter::Indentation);
    // A stored mode other than UseIndentation is shown as ignored.
    const bool used =
        document.GetParamInt(Parameter::ContinuationMode) == static_cast<int>(Continuation::UseIndentation);
    const bool smart = spaces == Quillmark::kSmartIndentation;
    m_ignoreIndentOption->button(used ? kUsed : kIgnored)->setChecked(true);
    m_smartIndentOption->button(smart ? kSmart : kSpaces)->setChecked(true);
    // Smart indentation that is used has no number to show.
    const bool blank = used && smart;
    NumberFieldValidator::addTextField(
        m_indentedSpacesText,
        {.minimum = 0, .maximum = kMostSpaces, .defaultValue = blank ? 0 : spaces, .canBeBlank = blank});
    m_indentedSpacesText->setText(blank ? QString() : QString::number(spaces));
    loadTags(document);
    // Checking a button from code does not send idClicked, so the states have to be brought up to
    // date by hand.
    UpdateControlStates();
}

void FilterContinuationPage::loadTags(const FilterEditorDocument& document)
{
    std::vector<QStringList> rows;
    const int count = document.GetParamInt(Parameter::TagCount);
    for (int index = 0; index < count; ++index) {
        const auto modifier = static_cast<std::uint32_t>(index);
        const QString tag = document.GetParam(Parameter::Tag, modifier);
        // A negative number means that the tag has no indentation of its own and is shown as an
        // empty cell: "-1" becomes blank, while "0" and "4" stay as they are.
        QString spaces = document.GetParam(Parameter::TagIndentation, modifier);
        if (spaces.toInt() < 0)
            spaces.clear();
        if (!tag.isEmpty())
            rows.push_back({spaces, tag});
    }
    m_rows->setRows(std::move(rows));
}

void FilterContinuationPage::StoreData(FilterEditorDocument& document)
{
    // Commits a cell that is still being edited, so that the loop over the rows below sees its
    // text.
    if (QWidget* editor = m_tableExceptions->indexWidget(m_tableExceptions->currentIndex()))
        editor->clearFocus();
    // As the field will show it once it is left.
    int spaces =
        NumberFieldValidator::settledNumber(*m_indentedSpacesText).value_or(Quillmark::kSmartIndentation);
    // The number is kept even when indentation is ignored: with 4 in the field, "Is ignored"
    // stores the mode IgnoreIndentation and the number 4. Only "Is used" together with the smart
    // choice replaces it by kSmartIndentation, which also stands in when the field yields no
    // number.
    Continuation mode = Continuation::IgnoreIndentation;
    if (m_ignoreIndentOption->checkedId() == kUsed) {
        mode = Continuation::UseIndentation;
        if (m_smartIndentOption->checkedId() == kSmart)
            spaces = Quillmark::kSmartIndentation;
    }
    document.SetParamInt(Parameter::ContinuationMode, static_cast<int>(mode));
    document.SetParamInt(Parameter::Indentation, spaces);
    // Only the indentations go back, each under its row number as the modifier; the tags
    // themselves are not written here. An empty cell is stored as "-1", which loadTags turns into
    // an empty cell again.
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const QString indentation = m_rows->rows()[row].value(kIndentColumn);
        document.SetParam(Parameter::TagIndentation, indentation.isEmpty() ? "-1" : indentation,
                          static_cast<std::uint32_t>(row));
    }
}

// Everything below the first choice depends on indentation being used, and the number field also
// on the second choice standing at kSpaces. Both groups are read afresh, so the result does not
// depend on which of them was clicked.
void FilterContinuationPage::UpdateControlStates()
{
    const bool used = m_ignoreIndentOption->checkedId() == kUsed;
    for (QAbstractButton* button : m_smartIndentOption->buttons())
        button->setEnabled(used);
    m_indentedSpacesText->setEnabled(used && m_smartIndentOption->checkedId() == kSpaces);
    m_btnClear->setEnabled(used);
    m_labelIndented->setEnabled(used);
    m_labelSpaces->setEnabled(used);
    m_labelExceptions->setEnabled(used);
    m_tableExceptions->setEnabled(used);
    // A disabled table would otherwise go on showing its selected rows.
    if (!used)
        m_tableExceptions->clearSelection();
}

// Blanks the indentation of each row and leaves the tags in place. StoreData then writes "-1" for
// them.
void FilterContinuationPage::OnBtnPressedClear()
{
    m_tableExceptions->clearSelection();
    for (int row = 0; row < m_rows->rowCount(); ++row)
        m_rows->setText(row, kIndentColumn, {});
}
