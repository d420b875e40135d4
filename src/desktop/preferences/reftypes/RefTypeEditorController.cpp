/*
 * Runs a dialog over its own copy of the reference type map. A popup picks the type, and a table
 * of two columns shows Generic's names beside that type's: row 0 is the type's name, and row n is
 * field n - 1 of the field list. What is typed goes through cellEdited into the map at each
 * keystroke, and the caller takes the map after OK. A name that another type has is at first only
 * noted; refuseNameInUse later puts the old one back and tells the user. While m_filling is set,
 * cells are being written by the code, not edited.
 */
#include "desktop/preferences/reftypes/RefTypeEditorController.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextCase.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/tables/PaletteColours.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

enum Column { kGeneric, kEdited };

// The type's name without a field.
QString labelOf(const RefTypeInfo& info, std::optional<Field> field)
{
    if (!field)
        return QString::fromStdWString(info.name);
    // A type needn't name every field; one that it lacks shows as an empty cell.
    const auto label = info.fields.find(*field);
    return label == info.fields.end() ? QString() : QString::fromStdWString(label->second);
}

// Hands on every keystroke, so that Apply to All and Restore Defaults follow the typing, not only its end;
// Escape still gives the cell back the text that it had.
class CommittingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* field = qobject_cast<QLineEdit*>(editor);
        if (!field)
            return editor;
        // createEditor is const, but commitData is a signal that only a non-const object can emit.
        auto* self = const_cast<CommittingDelegate*>(this);
        // textEdited, unlike textChanged, stays silent when setText changes the text, so a refresh
        // of the editor from the model doesn't commit again.
        connect(field, &QLineEdit::textEdited, self, [self, field] { emit self->commitData(field); });
        // By the time of Escape the keystrokes are in the model, so the text from before the edit
        // is written back as one more change, which cellEdited then carries into the map. With the
        // editor as its context, the connection ends when the editor goes.
        connect(self, &QAbstractItemDelegate::closeEditor, field,
                [field, cell = QPersistentModelIndex(index),
                 before = index.data(Qt::EditRole)](QWidget* closed, EndEditHint hint) {
                    if (closed == field && hint == RevertModelCache && cell.isValid())
                        const_cast<QAbstractItemModel*>(cell.model())->setData(cell, before);
                });
        return editor;
    }
};

} // namespace

// The row count comes from m_fieldList, as the parameter has been moved from by then, so
// m_fieldList must stay declared before m_table.
RefTypeEditorController::RefTypeEditorController(const RefTypesMap& map, std::vector<Field> fieldList,
                                                 RefType shown, QWidget* parent)
    : QDialog(parent),
      m_map(map),
      m_fieldList(std::move(fieldList)),
      m_current(shown),
      m_types(new QComboBox),
      m_table(new QTableWidget(static_cast<int>(m_fieldList.size()) + 1, 2)),
      m_applyToAll(new QPushButton(qLocalString("IDS_REFTYPES_APPLY_TO_ALL"))),
      m_defaults(new QPushButton(qLocalString("IDS_REFTYPES_RESTORE_DEFAULTS")))
{
    setWindowTitle(qLocalString("IDS_REFTYPES_EDITOR_TITLE"));
    QMHelpContext::setSecretIdentity(this, "ReferenceTypes");
    m_table->setHorizontalHeaderLabels({qLocalString("Generic"), qLocalString("IDS_REFTYPES_CHOSEN_TYPE")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab leaves the table, whose cells the arrows reach; in a cell that is being edited it goes on to the
    // next.
    m_table->setTabKeyNavigation(false);
    m_table->setItemDelegate(new CommittingDelegate(m_table));
    const RefTypeInfo& generic = m_map[RefType::Generic];
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto* item = new PaletteTableItem(
            labelOf(generic, row == 0 ? std::nullopt : std::optional(m_fieldList[row - 1])),
            {.background = QPalette::AlternateBase});
        // Enabled alone means neither selectable nor editable, which keeps Generic's names fixed
        // although the table has all edit triggers on.
        item->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(row, kGeneric, item);
        m_table->setItem(row, kEdited, new QTableWidgetItem);
    }
    QFont bold = m_table->font();
    bold.setBold(true);
    m_table->item(0, kGeneric)->setFont(bold);
    m_table->item(0, kEdited)->setFont(bold);

    auto* type = new QHBoxLayout;
    type->addWidget(m_types, 1);
    type->addWidget(m_applyToAll);
    type->addWidget(m_defaults);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(type);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    ResizeWithinScreen(*this, {640, 620}); // The table scrolls.

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_table->setCurrentCell(-1, -1); // Ends an edit that is under way.
        // Whichever check comes first, this or the one after closeEditor, empties m_refusedName,
        // so the user is told once. A refusal keeps the dialog open.
        if (!refuseNameInUse())
            accept();
    });
    // Told once the name is typed, not at each of its letters.
    connect(
        m_table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this] {
            // Queued, so that Escape has already put the old text back and cleared m_refusedName.
            // A name that passes becomes the one that a later refusal returns to.
            if (!refuseNameInUse())
                m_nameBefore = m_map[m_current].name;
        },
        Qt::QueuedConnection);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // QComboBox sends activated for the user's choices, not for an index set in code, so refilling
    // the popup doesn't start showType again.
    connect(m_types, &QComboBox::activated, this, [this] { showType(SelectedRefType(*m_types)); });
    // Connected after the cells are made, so that making them isn't taken for editing.
    connect(m_table, &QTableWidget::cellChanged, this, &RefTypeEditorController::cellEdited);
    connect(m_table, &QTableWidget::currentCellChanged, this, &RefTypeEditorController::updateButtons);
    connect(m_applyToAll, &QPushButton::clicked, this, &RefTypeEditorController::onApplyToAllRefsButton);
    connect(m_defaults, &QPushButton::clicked, this, &RefTypeEditorController::onQuillmarkDefaultsButton);

    // Generic can't be edited, so the map's second entry is shown instead, which counts on Generic
    // being the first.
    if (m_current == RefType::Generic || !m_map.contains(m_current))
        m_current = std::next(m_map.begin()) != m_map.end() ? std::next(m_map.begin())->first : m_current;
    loadPopup();
    showCurrentType();
}

void RefTypeEditorController::loadPopup()
{
    LoadRefTypesIntoPopup(*m_types, m_current, &m_map);
    if (const int generic = m_types->findData(static_cast<int>(RefType::Generic)); generic >= 0)
        m_types->removeItem(generic);
    SelectRefType(*m_types, m_current);
}

void RefTypeEditorController::showType(RefType type)
{
    // Must come before m_current changes: the refused name and m_nameBefore belong to the type
    // being left, and would otherwise be applied to the new one.
    refuseNameInUse();
    if (!m_map.contains(type) || type == RefType::Generic)
        return;
    m_current = type;
    SelectRefType(*m_types, type);
    showCurrentType();
}

void RefTypeEditorController::showCurrentType()
{
    const RefTypeInfo& info = m_map[m_current];
    m_nameBefore = info.name;
    m_filling = true;
    for (int row = 0; row < m_table->rowCount(); ++row)
        m_table->item(row, kEdited)
            ->setText(labelOf(info, row == 0 ? std::nullopt : std::optional(m_fieldList[row - 1])));
    m_filling = false;
    // These rows are the fields edited since the type was shown, so Apply to All stays off until
    // the next edit.
    m_modifiedRows.clear();
    m_table->scrollToTop();
    updateButtons();
}

void RefTypeEditorController::cellEdited(int row, int column)
{
    if (m_filling || column != kEdited)
        return;
    RefTypeInfo& info = m_map[m_current];
    const std::wstring text = m_table->item(row, column)->text().toStdWString();
    if (row == 0) {
        // Two types of one name couldn't be told apart in any list of types.
        const std::wstring folded = Orvane::FoldText(text);
        // Each keystroke is judged afresh. With a type "Book" in the map, typing "Booklet" for
        // another is noted as refused at "Book" and cleared again at "Bookl".
        m_refusedName.reset();
        if (std::ranges::any_of(m_map, [&](const auto& type) {
                return type.first != m_current && Orvane::FoldText(type.second.name) == folded;
            })) {
            // The map keeps the last name that was free, as the typing may still go on.
            m_refusedName = text;
            return updateButtons();
        }
        // The popup names the type as it is now called.
        if (RunReportingFailures([&] { LoadRefTypeInfoName(m_current, text, info); }))
            loadPopup();
    } else {
        info.fields[m_fieldList[row - 1]] = text;
        m_modifiedRows.insert(row);
    }
    updateButtons();
}

bool RefTypeEditorController::refuseNameInUse()
{
    if (!m_refusedName)
        return false;
    // Emptied before the alert, during which a queued check may run and would otherwise refuse the
    // same name again.
    const std::wstring refused = *std::exchange(m_refusedName, std::nullopt);
    // The map may hold a half-typed name, such as "Boo" on the way to "Book", so the name from
    // before the typing is restored.
    m_map[m_current].name = m_nameBefore;
    loadPopup();
    m_filling = true;
    m_table->item(0, kEdited)->setText(QString::fromStdWString(m_nameBefore));
    m_filling = false;
    updateButtons();
    PresentError(wLocalString("IDS_REFTYPES_NAME_IN_USE", refused), this);
    return true;
}

void RefTypeEditorController::onApplyToAllRefsButton()
{
    // Row 0 is the type's name, which types can't share, and -1 means that no cell is current.
    const int row = m_table->currentRow();
    if (row < 1)
        return;
    const Field field = m_fieldList[row - 1];
    const std::wstring label = m_map[m_current].fields[field];
    for (auto& [id, info] : m_map) {
        if (id != RefType::Generic)
            info.fields[field] = label;
    }
    m_modifiedRows.erase(row);
    updateButtons();
}

void RefTypeEditorController::onQuillmarkDefaultsButton()
{
    RunReportingFailures([this] {
        // The name may change too, so the popup is refilled; showCurrentType then takes the
        // restored name as m_nameBefore and forgets the edited rows.
        LoadRefTypesMapWithDefault(m_current, m_map, m_fieldList);
        loadPopup();
        showCurrentType();
    });
}

void RefTypeEditorController::updateButtons()
{
    const int row = m_table->currentRow();
    m_applyToAll->setEnabled(row > 0 && m_modifiedRows.contains(row));
    // Stays false if the comparison doesn't complete, which leaves Restore Defaults off.
    bool modified = false;
    RunReportingFailures([&] { modified = IsRefTypesMapModified(m_current, m_map, m_fieldList); });
    m_defaults->setEnabled(modified);
}
