/*
 * Edits the tags and field templates of one reference type at a time and helps to insert field
 * names while a template is typed. The table holds the rows of m_nReferenceTypes; choosing another
 * type stores them under the old type before the new type's rows are loaded. For insertion,
 * TemplateDelegate reports each move of the cursor or selection in a template editor, and the page
 * keeps the latest as m_typed. The Insert Field menu works from that snapshot, so it does not need
 * the editor to be still open. Whatever replaces the rows must also drop m_typed, whose row number
 * would otherwise point into other rows.
 */
#include "desktop/filtereditor/pages/FilterTemplates.h"

#include "desktop/filtereditor/pages/TemplateRows.h"
#include "desktop/filtereditor/pages/TextRows.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IRefTypeService.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/prefs/AppearancePreferences.h"
#include "widgets/tables/QMEditableTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kFieldsColumn = 1;

// Offers Insert Field while a field template is being typed, and tells where the typing is: the editor may
// have closed when a field is chosen.
class TemplateDelegate : public QStyledItemDelegate {
public:
    using Typing = std::function<void(const QLineEdit& editor, int row)>;

    TemplateDelegate(QPushButton& insertField, Typing typing, QObject* parent)
        : QStyledItemDelegate(parent), m_insertField(insertField), m_typing(std::move(typing))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        // Editors of the tag column are left alone, so the button stays off while a tag is typed.
        if (!line || index.column() != kFieldsColumn)
            return editor;
        // One that closes may go after the next has opened.
        m_insertField.setEnabled(++m_templateEditors > 0);
        // The row is captured when the editor opens, as the line edit does not know its cell. Both
        // connections have the line edit as their context and so end with it.
        const auto typed = [this, line, row = index.row()] { m_typing(*line, row); };
        connect(line, &QLineEdit::cursorPositionChanged, line, typed);
        connect(line, &QLineEdit::selectionChanged, line, typed);
        // Counting, rather than a plain flag, keeps the button right when editors overlap: the
        // first opens (1), the second opens (2), the first is destroyed (1), and the button stays
        // enabled for the second.
        connect(line, &QObject::destroyed, &m_insertField,
                [this] { m_insertField.setEnabled(--m_templateEditors > 0); });
        return editor;
    }

private:
    QPushButton& m_insertField;
    Typing m_typing;
    // Mutable because Qt declares createEditor const.
    mutable int m_templateEditors = 0;
};

} // namespace

FilterTemplates::FilterTemplates()
    : m_refTypePopUp(new QComboBox),
      m_btnInsertField(new QPushButton),
      m_tableTemplates(new QMEditableTable("FilterTemplates")),
      m_rows(new TextRows({qLocalString("Tag"), qLocalString("Fields")}, {0, kFieldsColumn}, this))
{
    m_refTypePopUp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ActionRerouter::ignore(*m_refTypePopUp); // It chooses the rows shown; their edits are told.
    m_btnInsertField->setText(qLocalString("Insert Field"));
    // A click on the button thus does not itself pull the keyboard focus out of the cell being
    // typed in.
    m_btnInsertField->setFocusPolicy(Qt::NoFocus);
    m_btnInsertField->setMenu(new QMenu(m_btnInsertField));
    m_btnInsertField->setEnabled(false);
    connect(m_btnInsertField->menu(), &QMenu::triggered, this,
            [this](QAction* action) { OnBtnClickedInsertField(action->text()); });

    ShowRowsIn(*m_tableTemplates, *m_rows);
    m_tableTemplates->setItemDelegate(new TemplateDelegate(
        *m_btnInsertField, [this](const QLineEdit& editor, int row) { rememberTypedTemplate(editor, row); },
        m_tableTemplates));
    m_tableTemplates->setOpensRowOnReturn(true);
    m_tableTemplates->horizontalHeader()->resizeSection(0, 110);
    OnPrefsChange();
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](PreferencesChanged& changed) {
            if (changed.has(PreferencePanel::DisplayFonts))
                OnPrefsChange();
        });
    connect(m_rows, &TextRows::edited, this, [this] {
        if (m_pDoc)
            m_pDoc->setDocumentEdited(true);
    });
    connect(m_refTypePopUp, &QComboBox::activated, this, &FilterTemplates::OnSelChangedRefType);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(qLocalString("Reference type:")));
    top->addWidget(m_refTypePopUp);
    top->addStretch();
    top->addWidget(m_btnInsertField);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tableTemplates);
}

void FilterTemplates::LoadData(FilterEditorDocument& document)
{
    m_pDoc = &document;
    m_nDefaultRefType = static_cast<RefType>(document.GetParamInt(Parameter::DefaultReferenceType));
    m_nReferenceTypes = m_nDefaultRefType;
    LoadRefTypesIntoPopup(*m_refTypePopUp, m_nDefaultRefType);
    // Read back from the popup, so that the rows loaded below belong to the type it really shows.
    // The default type is only what it was asked to select.
    m_nReferenceTypes = SelectedRefType(*m_refTypePopUp);
    setCheckedReftypes();
    m_typed.reset();
    m_rows->setRows(TemplateRows::Load(document, m_nReferenceTypes));
    setGridType();
    loadFieldsMenu();
}

void FilterTemplates::StoreData(FilterEditorDocument& document)
{
    if (QWidget* editor = m_tableTemplates->indexWidget(m_tableTemplates->currentIndex()))
        editor->clearFocus(); // Commits what is being typed.
    // The rows are filed under m_nReferenceTypes, not under the popup's current type, which may
    // already be the next one when OnSelChangedRefType calls this.
    TemplateRows::Store(document, m_nReferenceTypes, m_rows->rows());
}

void FilterTemplates::OnSelChangedRefType()
{
    const RefType type = SelectedRefType(*m_refTypePopUp);
    if (type == m_nReferenceTypes || !m_pDoc)
        return;
    // Has to come before m_nReferenceTypes changes, or the old type's rows would be stored under
    // the new type. It also precedes setCheckedReftypes, which asks the document: a type that has
    // just got its first row is then marked.
    StoreData(*m_pDoc);
    m_nReferenceTypes = type;
    setCheckedReftypes();
    m_typed.reset();
    m_rows->setRows(TemplateRows::Load(*m_pDoc, type));
    setGridType();
    loadFieldsMenu();
}

void FilterTemplates::OnPrefsChange()
{
    // The rows are texts of the references, so they take the font in which references are shown.
    m_tableTemplates->setFont(generalDisplayFont());
    ShowRowsIn(*m_tableTemplates, *m_rows);
}

void FilterTemplates::setGridType()
{
    // The function reads m_nReferenceTypes when it is called, whereas the number beside it is
    // fixed now. It is therefore set again whenever the type changes.
    m_tableTemplates->setReferenceType(
        static_cast<int>(m_nReferenceTypes), [this](const QString& fields, int from) {
            return TemplateRows::Translate(fields, static_cast<RefType>(from), m_nReferenceTypes);
        });
}

void FilterTemplates::setCheckedReftypes()
{
    // Marks each type by what the document holds, not by what the table shows, so rows not yet
    // stored do not count. It needs m_pDoc and m_nDefaultRefType to be set.
    for (int index = 0; index < m_refTypePopUp->count(); ++index) {
        const auto type = static_cast<RefType>(m_refTypePopUp->itemData(index).toInt());
        QFont font = m_refTypePopUp->font();
        font.setBold(type == m_nDefaultRefType);
        m_refTypePopUp->setItemData(index, font, Qt::FontRole);
        m_refTypePopUp->setItemData(index, TemplateRows::HasRows(*m_pDoc, type) ? Qt::Checked : Qt::Unchecked,
                                    Qt::CheckStateRole);
    }
}

void FilterTemplates::loadFieldsMenu()
{
    QMenu& menu = *m_btnInsertField->menu();
    menu.clear();
    // A popup that is never shown serves to get the field titles of this type from the shared
    // loader. The menu's actions carry nothing but the title, which is the text that gets
    // inserted.
    QComboBox fields;
    LoadFieldsIntoPopup(fields, m_nReferenceTypes);
    for (int index = 0; index < fields.count(); ++index)
        menu.addAction(fields.itemText(index));
    menu.addSeparator();
    menu.addAction(ToQString(Quillmark::kIgnoredText));
}

void FilterTemplates::rememberTypedTemplate(const QLineEdit& editor, int row)
{
    const bool selected = editor.hasSelectedText();
    // Without a selection the start is the cursor and the length 0, so a name is inserted and
    // replaces nothing; selectionStart would give -1 there.
    m_typed = TypedTemplate{.row = row,
                            .text = editor.text(),
                            .start = selected ? editor.selectionStart() : editor.cursorPosition(),
                            .length = selected ? static_cast<int>(editor.selectedText().size()) : 0};
}

void FilterTemplates::OnBtnClickedInsertField(const QString& title)
{
    if (!m_typed)
        return;
    // Takes the snapshot and empties m_typed, so that one snapshot serves a single insertion.
    // Setting the editor's text and cursor below lets the delegate report a new one.
    const TypedTemplate typed = *std::exchange(m_typed, std::nullopt);
    // With "Author, Year", "Year" selected (start 8, length 4) and the title "Title", this joins
    // "Author, ", "Title" and the empty rest from position 12 into "Author, Title". The cursor
    // then goes to 8 + 5 = 13, right behind the inserted name.
    const QString text = typed.text.left(typed.start) + title + typed.text.mid(typed.start + typed.length);
    // The text goes into the rows first, so the insertion stands even if no editor opens. The cell
    // is then opened again if its editor has closed, so that typing can go on.
    m_rows->setText(typed.row, kFieldsColumn, text);
    const QModelIndex cell = m_rows->index(typed.row, kFieldsColumn);
    if (!m_tableTemplates->indexWidget(cell))
        m_tableTemplates->editCell(typed.row, kFieldsColumn);
    if (auto* editor = qobject_cast<QLineEdit*>(m_tableTemplates->indexWidget(cell))) {
        editor->setText(text);
        editor->setCursorPosition(typed.start + static_cast<int>(title.size()));
        editor->setFocus();
    }
}
