/*
 * Shows the attachments as a grid of icons that grows in height instead of scrolling. The icons
 * are in the order of the links in m_links, so a row number serves as the link's index when one is
 * launched or deleted. Edits go through the record's changeField on a copy of the links, and
 * reload builds the icons from the field. Whatever changes the number of icons or the width must
 * be followed by adjustGridLayout, or lines of icons would be cut off.
 */
#include "desktop/editor/table/QMLinkToPdfItemView.h"

#include "desktop/editor/model/EditedRecord.h"
#include "desktop/editor/table/FileFieldHistory.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "foundation/text/QtText.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeDatabase>

namespace {

constexpr QSize kCellSize(172, 54);
// Larger than a cell by 6 across and 4 down, which leaves the gap between icons.
constexpr QSize kGridSize(178, 58);
constexpr QSize kIconSize(32, 32);
constexpr int kEmptyHeight = 22;

QIcon getIconForLink(const CPdfFieldHelper::LinkInfoRec& link)
{
    // A link without a path is no local file. This comes first, since an empty path would
    // otherwise get the warning of a missing file.
    if (link.path.empty())
        return LoadIcon("text-html");
    if (!link.path.exists())
        return LoadIcon("dialog-warning");
    if (link.path.is_directory())
        return LoadIcon("folder");
    // The type is judged by the file's name alone, so the contents needn't be read for an icon.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(link.path.qstring(), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), LoadIcon("unknown")));
}

std::vector<CPath> clipboardFiles()
{
    return CPdfFieldHelper::FilesIn(QApplication::clipboard()->mimeData());
}

} // namespace

QMLinkToPdfItemView::QMLinkToPdfItemView(EditedRecord& record) : FieldView(record, Field::FileAttachments)
{
    setViewMode(IconMode);
    setMovement(Static);
    setResizeMode(Adjust);
    setGridSize(kGridSize);
    setIconSize(kIconSize);
    setTextElideMode(Qt::ElideMiddle);
    setSelectionMode(ExtendedSelection);
    setFrameShape(NoFrame);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu); // The table shows one.
    adjustGridLayout();
    new FileFieldHistory(*this, record, m_field);

    connect(this, &QListWidget::doubleClicked, this,
            [this](const QModelIndex& icon) { m_record.pdfFieldHelper().LaunchLink(m_links, icon.row()); });
    // Whether Delete is enabled depends on the selection, so the commands' states are out of date
    // after each change.
    connect(this, &QListWidget::itemSelectionChanged, &CommandRouter::shared(), &CommandRouter::invalidate);

    CommandTarget& commands = CommandTarget::of(this);
    commands.handle(
        kEditDelete, [this] { deleteSelectedItems(); },
        [this] { return selectionModel()->hasSelection() && !m_record.isReadOnly(); });
    commands.handle(kEditSelectAll, [this] { selectAll(); }, [this] { return count() > 0; });
    for (const Command* paste : {&kEditPaste, &kEditPasteAsPlainText}) {
        commands.handle(
            *paste, [this] { appendPdfLinks(clipboardFiles()); },
            [this] { return !m_record.isReadOnly() && !clipboardFiles().empty(); });
    }
}

bool QMLinkToPdfItemView::appendPdfLinks(const std::vector<CPath>& files)
{
    // The helper gets the links to extend and also the record with its edits. linksAppended is
    // sent only if the field was really changed.
    const bool appended = m_record.changeField(m_field, [&](CStyledString& links) {
        return m_record.pdfFieldHelper().AppendLinks(links, m_record.record(), files);
    });
    if (appended)
        emit linksAppended();
    return appended;
}

void QMLinkToPdfItemView::launchSelectedItems()
{
    const std::vector<int> selected = getSelectedItems();
    // With nothing selected, the first attachment is meant.
    for (const int index : selected.empty() ? std::vector{0} : selected)
        m_record.pdfFieldHelper().LaunchLink(m_links, index);
}

std::vector<int> QMLinkToPdfItemView::getSelectedItems() const
{
    std::vector<int> indexes;
    for (const QModelIndex& icon : selectedIndexes())
        indexes.push_back(icon.row());
    // Qt gives the selected indexes in no particular order. deleteSelectedItems needs them
    // ascending, as it walks them backwards.
    std::ranges::sort(indexes);
    return indexes;
}

std::optional<int> QMLinkToPdfItemView::getSingleSelectedItem() const
{
    // Stricter than getPdfToSave: with three attachments and none selected this answers nothing,
    // while getPdfToSave answers 0. A lone attachment needn't be selected for either.
    return count() == 1 || selectionModel()->hasSelection() ? getPdfToSave() : std::nullopt;
}

std::optional<int> QMLinkToPdfItemView::getPdfToSave() const
{
    const std::vector<int> selected = getSelectedItems();
    // Several selected ones are ambiguous and give no answer, as does an empty list.
    if (count() == 0 || selected.size() > 1)
        return std::nullopt;
    return selected.empty() ? 0 : selected.front();
}

void QMLinkToPdfItemView::reload(bool anew)
{
    const CStyledString& links = m_record.field(m_field);
    // Leaving equal links alone keeps the icons and their selection. When shown anew, the same
    // text may belong to another record, so the icons are built again unless there are none.
    if (links.text() == m_links.text() && (!anew || links.empty()))
        return;
    m_links = links;
    clear();
    for (const auto& link : links.empty() ? std::vector<CPdfFieldHelper::LinkInfoRec>()
                                          : m_record.pdfFieldHelper().GetInfo(links)) {
        // The constructor appends the item to this list, so the rows follow the order of GetInfo.
        auto* icon = new QListWidgetItem(getIconForLink(link), ToQString(link.name()), this);
        icon->setSizeHint(kCellSize);
        // The conversion escapes the text, so a "<" in a link isn't taken for markup, and lets a
        // long link wrap.
        icon->setToolTip(Qt::convertFromPlainText(ToQString(link.linkText), Qt::WhiteSpaceNormal));
    }
    adjustGridLayout();
}

void QMLinkToPdfItemView::selectContents(bool all)
{
    all ? selectAll() : clearSelection();
}

void QMLinkToPdfItemView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return launchSelectedItems();
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return deleteSelectedItems();
    default: QListWidget::keyPressEvent(event);
    }
}

void QMLinkToPdfItemView::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // Another width may fit another number of icons per line. Setting the height can cause a
    // further resize event, but the same width gives the same height, and it ends there.
    adjustGridLayout();
}

void QMLinkToPdfItemView::wheelEvent(QWheelEvent* event)
{
    event->ignore(); // The table scrolls.
}

void QMLinkToPdfItemView::deleteSelectedItems()
{
    m_record.changeField(m_field, [this](CStyledString& links) {
        // The last first, so that the other indexes stay true.
        const std::vector<int> selected = getSelectedItems();
        bool deleted = false;
        // With 1 and 3 selected, 3 goes first and 1 still names the same link. One successful
        // deletion is enough to make an edit, and the others are still tried.
        for (auto index = selected.rbegin(); index != selected.rend(); ++index)
            deleted |= m_record.pdfFieldHelper().DeleteLink(*index, links);
        return deleted;
    });
}

void QMLinkToPdfItemView::adjustGridLayout()
{
    // As QListView wraps: an icon that would touch the edge goes to the next line.
    const int iconsPerLine = std::max(1, (width() - 1) / kGridSize.width());
    // Rounded up: at a width of 400 two icons fit, so 5 icons need 3 lines and a height of 174. At
    // 356 just one fits, although two cells are exactly that wide. A very narrow view still counts
    // one per line, which also avoids a division by zero, and an empty list gets kEmptyHeight.
    const int lines = (count() + iconsPerLine - 1) / iconsPerLine;
    setFixedHeight(std::max(kEmptyHeight, lines * kGridSize.height()));
}
