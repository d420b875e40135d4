/*
 * Runs a floating search panel over the fields of one reference. Focus changes in the application
 * choose the table, setTable stores it and brings the Next button up to date, and onNextButton
 * passes the typed text to findNext, which selects the match in the table. The place to go on from
 * isn't stored here: each search reads it from the table's present selection. A text that was
 * found moves to the top of the combo box.
 */
#include "desktop/editor/commands/QMGoToDialogController.h"

#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kTextWidth = 260;

} // namespace

QMGoToDialogController::QMGoToDialogController() : QDialog(nullptr, Qt::Tool), m_text(new QComboBox)
{
    setWindowTitle(qLocalString("Go To"));
    m_text->setEditable(true);
    // onNextButton fills the list itself; otherwise Return would add texts that were never found.
    m_text->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box completes from its own list by default, which could turn a short
    // search text into a longer earlier one.
    m_text->setCompleter(nullptr);
    m_text->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_text->setMinimumWidth(kTextWidth);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    m_next = buttons->addButton(qLocalString("&Next"), QDialogButtonBox::AcceptRole);

    auto* form = new QFormLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    form->addRow(qLocalString("&Find in this reference:"), m_text);
    form->addRow(buttons);
    MakeDefaultButton(*m_next);
    // Leaving the text acts as Next, so a click on a button mustn't take the focus from it as well.
    for (QAbstractButton* button : buttons->buttons())
        button->setFocusPolicy(Qt::TabFocus);
    m_text->installEventFilter(this);

    connect(buttons, &QDialogButtonBox::accepted, this, &QMGoToDialogController::onNextButton);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_text, &QComboBox::editTextChanged, this, &QMGoToDialogController::updateNextButton);
    connect(qApp, &QApplication::focusChanged, this,
            [this](const QWidget*, const QWidget* focused) { followFocus(focused); });
}

QMRefItemTable* QMGoToDialogController::tableIn(const QWidget* window)
{
    // findChild gives one table at most; if that one can't be shown, the result is null.
    auto* table = window ? window->findChild<QMRefItemTable*>() : nullptr;
    return table && table->canBeShown() ? table : nullptr;
}

void QMGoToDialogController::showGoToDialog(QMRefItemTable& table)
{
    setTable(&table);
    const auto* field = table.textOf(table.selectedField());
    const QString selected = field ? field->textCursor().selectedText() : QString();
    // selectedText() marks a paragraph break with U+2029. A selection across paragraphs doesn't
    // fit a one-line text, so the latest found text is proposed, or an empty one while the list is
    // empty.
    m_text->setEditText(
        selected.isEmpty() || selected.contains(QChar::ParagraphSeparator) ? m_text->itemText(0) : selected);
    m_text->lineEdit()->selectAll();
    m_text->setFocus();
    StayAbove(*this, *table.window());
    BringToFront(this);
}

bool QMGoToDialogController::eventFilter(QObject* watched, QEvent* event)
{
    // Return goes to the default button; leaving the text for another control of the panel searches too,
    // but not when the panel itself goes behind or the list of texts opens.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            onNextButton();
    }
    return QDialog::eventFilter(watched, event);
}

void QMGoToDialogController::followFocus(const QWidget* focused)
{
    // Focus is null when no widget of the program has it, as when another program comes to the
    // front; the table stays as it was.
    if (!focused || !isVisible())
        return;
    QMRefItemTable* inFront =
        qobject_cast<AppWindow*>(focused->window()) ? tableIn(focused->window()) : nullptr;
    // Focus in the panel itself, or in a window without a usable table, keeps the former table. It
    // is set again all the same, so that the button follows a table that has since become
    // unusable.
    setTable(inFront ? inFront : m_table.data());
}

void QMGoToDialogController::setTable(QMRefItemTable* table)
{
    m_table = table;
    updateNextButton();
}

void QMGoToDialogController::updateNextButton()
{
    // m_table is a QPointer and turns null when the table is destroyed, so it is tested before it
    // is used.
    m_next->setEnabled(m_table && m_table->canBeShown() && !m_text->currentText().isEmpty());
}

void QMGoToDialogController::onNextButton()
{
    // The event filter gets here without the button, and the table may have gone since the last
    // update. This check also gives findNext its precondition, a non-null m_table.
    updateNextButton();
    if (!m_next->isEnabled())
        return;
    const QString text = m_text->currentText();
    if (!findNext(text)) {
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("The search term was not found in this record."),
                      .parent = this});
        return activateWindow(); // Or the next text would be typed into the reference.
    }
    // findText gives -1 for a new text, and removeItem ignores that. Removing before inserting
    // keeps a repeated text from being listed twice.
    m_text->removeItem(m_text->findText(text));
    m_text->insertItem(0, text);
    m_text->setCurrentIndex(0);
}

bool QMGoToDialogController::findNext(const QString& text)
{
    const auto& rows = m_table->rows();
    const auto selected = std::ranges::find(rows, m_table->selectedField(), &QMRefItemCell::fieldID);
    // Without a selected row the search starts at row 0.
    const std::size_t first = selected == rows.end() ? 0 : selected - rows.begin();
    // The first row is searched twice: after the selection, and at last from its beginning.
    for (std::size_t step = 0; !rows.empty() && step <= rows.size(); ++step) {
        // With 3 rows and row 1 selected, steps 0 to 3 visit rows 1, 2, 0 and 1.
        const Field field = rows[(first + step) % rows.size()]->fieldID();
        const auto* view = m_table->textOf(field);
        if (!view)
            continue;
        const QTextCursor cursor = view->textCursor();
        // Starting one past the selection's start skips the match on show but still finds one that
        // overlaps it: for "aa" in "aaa", selected at 0, the search goes on from 1 and finds the
        // next at 1. A bare caret searches from its own position. Later steps take the field from
        // 0, so a sole match is found again rather than reported as missing.
        const int from = step > 0 ? 0 : cursor.selectionStart() + (cursor.hasSelection() ? 1 : 0);
        if (const qsizetype at = view->toPlainText().indexOf(text, from, Qt::CaseInsensitive); at >= 0) {
            // Done after a match, so a failed search leaves the tabs as they are.
            m_table->bringToFront();
            return m_table->selectRowUsingFieldID(field, static_cast<int>(at), static_cast<int>(text.size()));
        }
    }
    return false;
}
