/*
 * Shows the figure's thumbnail and turns commands, keys and pasted files into changes of the
 * record's field. The view writes to the record and doesn't touch its own picture then; m_key and
 * m_image change in reload, which reads the field back. Both ways to insert a figure pass
 * canAcceptImages first and then insert, so a refusal leaves the field as it was.
 */
#include "desktop/editor/table/QMImageItemView.h"

#include "desktop/editor/model/EditedRecord.h"
#include "desktop/editor/table/FileFieldHistory.h"
#include "desktop/editor/table/QMInsertObjectController.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>

namespace {

// The least height of the view, and the side of the warning icon.
constexpr int kEmptyHeight = 22;

std::vector<CPath> clipboardFiles()
{
    return CPdfFieldHelper::FilesIn(QApplication::clipboard()->mimeData());
}

} // namespace

QMImageItemView::QMImageItemView(EditedRecord& record) : FieldView(record, Field::Figure)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kEmptyHeight);
    new FileFieldHistory(*this, record, m_field);

    CommandTarget& commands = CommandTarget::of(this);
    commands.handle(
        kEditDelete, [this] { m_record.setField(m_field, {}); },
        [this] { return !m_key.empty() && !m_record.isReadOnly(); });
    // Both paste commands do the same here, since the view takes files and no text.
    for (const Command* paste : {&kEditPaste, &kEditPasteAsPlainText}) {
        commands.handle(
            *paste, [this] { insertImageFromFiles(clipboardFiles()); },
            [this] { return !m_record.isReadOnly() && !clipboardFiles().empty(); });
    }
}

bool QMImageItemView::insertImage()
{
    // The question about replacing a figure comes before the dialog, so nobody chooses a file in
    // vain.
    if (!canAcceptImages(1))
        return false;
    QMInsertObjectController dialog(window());
    return dialog.exec() == QDialog::Accepted && insert(dialog.getChosenFilename());
}

bool QMImageItemView::insertImageFromFiles(const std::vector<CPath>& files)
{
    // The order counts: an empty list ends without an alert, and canAcceptImages turns down more
    // than one file, so front() is the single file given.
    return !files.empty() && canAcceptImages(files.size()) && insert(files.front());
}

void QMImageItemView::openImage()
{
    m_record.imageFieldHelper().LaunchImage(m_record.field(m_field));
}

void QMImageItemView::reload(bool anew)
{
    const CStyledString& key = m_record.field(m_field);
    // An unchanged key needs no new picture, unless it is shown anew: the same key may then belong
    // to another record. An empty key has nothing to read again.
    if (key == m_key && (!anew || key.empty()))
        return;
    m_key = key;
    m_image = {};
    if (!key.empty())
        m_image.load(m_record.imageFieldHelper().KeyToPath(key));
    // A thumbnail 150 high makes the view 150 high; one of 10, or none, leaves it at 22.
    setFixedHeight(std::max(kEmptyHeight, m_image.empty() ? 0 : m_image.thumbnailSize().height()));
    update();
}

void QMImageItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A key without a picture means that the file couldn't be loaded, and the warning icon says
    // so. With no key nothing is painted.
    if (!m_image.empty())
        m_image.draw(painter);
    else if (!m_key.empty())
        LoadIcon("dialog-warning").paint(&painter, 0, 0, kEmptyHeight, kEmptyHeight);
}

void QMImageItemView::mouseDoubleClickEvent(QMouseEvent*)
{
    openImage();
}

void QMImageItemView::keyPressEvent(QKeyEvent* event)
{
    // Home and End with or without Ctrl: the picture has no caret to move.
    switch (event->key()) {
    case Qt::Key_Home: return emit jumpToFirstRow();
    case Qt::Key_End: return emit jumpToLastRow();
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return m_record.setField(m_field, {});
    default: QWidget::keyPressEvent(event);
    }
}

bool QMImageItemView::canAcceptImages(std::size_t count)
{
    if (m_record.isReadOnly())
        return false;
    // A reference has one figure, so several files are refused as a whole instead of taking the
    // first.
    if (count > 1) {
        PresentAlert({.text = wLocalString("IDS_FIGURE_MULTIPLE_FILES_MSG"),
                      .title = wLocalString("IDS_FIGURE_MULTIPLE_FILES_TITLE"),
                      .parent = window()});
        return false;
    }
    // An empty field needs no question. Otherwise button 0, the Yes, is the one answer that allows
    // the replacement.
    return m_record.field(m_field).empty() ||
           PresentAlert({.text = wLocalString("IDS_FIGURE_OK_TO_OVERWRITE_MSG"),
                         .buttons = {wLocalString("Yes"), wLocalString("No")},
                         .title = wLocalString("IDS_FIGURE_OK_TO_OVERWRITE_TITLE"),
                         .parent = window()})
                   .button == 0;
}

bool QMImageItemView::insert(const CPath& file)
{
    // InsertImage works on a copy of the key, and the field changes only if it answers true.
    return m_record.changeField(
        m_field, [&](CStyledString& key) { return m_record.imageFieldHelper().InsertImage(key, file); });
}
