#include "widgets/files/FileDialog.h"

#include "foundation/files/FileExtensions.h"
#include "foundation/text/QtText.h"
#include "platform/Folders.h"
#include "widgets/Icons.h"
#include "widgets/frames/WindowFrame.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace {

using namespace Qt::StringLiterals;
using Kind = FilePanel::Kind;

constexpr QSize kDialogSize(760, 480);
constexpr int kSidebarWidth = 130;

QString nameFilter(const FilePanel::Type& type)
{
    QStringList patterns;
    for (const std::wstring& extension : type.extensions)
        patterns << "*." + ToQString(extension);
    return ToQString(type.name) + " (" + (patterns.isEmpty() ? "*" : patterns.join(' ')) + ")";
}

// Leaves out the files that SQLite keeps beside a library while it is open, its log and its index of the
// log, which are no file a user could mean to open, import, attach or replace.
class WithoutLibraryCompanions : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    static bool isCompanion(const QString& name)
    {
        for (const QLatin1StringView suffix : {"-wal"_L1, "-shm"_L1, "-journal"_L1}) {
            if (name.endsWith(suffix, Qt::CaseInsensitive))
                return HasPathExtension(CPath(name.chopped(suffix.size())), {L"qmk"});
        }
        return false;
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return !isCompanion(
            sourceModel()->index(row, 0, parent).data(QFileSystemModel::FileNameRole).toString());
    }
};

class FileDialog : public QFileDialog {
public:
    explicit FileDialog(const FilePanel& panel)
        : QFileDialog(panel.parent ? panel.parent->window() : QApplication::activeWindow()), m_panel(panel)
    {
        // The desktop's own panel takes no controls of ours and can't choose a folder among files.
        setOption(DontUseNativeDialog);
        setOption(DontConfirmOverwrite);
        setWindowModality(panel.parent ? Qt::WindowModal : Qt::ApplicationModal);
        setAcceptMode(panel.kind == Kind::Save ? AcceptSave : AcceptOpen);
        setFileMode(panel.kind == Kind::Save       ? AnyFile
                    : panel.kind == Kind::Folder   ? Directory
                    : panel.kind == Kind::OpenMany ? ExistingFiles
                                                   : ExistingFile);
        setOption(ShowDirsOnly, panel.kind == Kind::Folder);
        setProxyModel(new WithoutLibraryCompanions(this));
        if (!panel.title.empty())
            setWindowTitle(ToQString(panel.title));
        if (!panel.button.empty())
            setLabelText(Accept, ToQString(panel.button));
        if (panel.kind == Kind::OpenFileOrFolder && !panel.button.empty())
            keepAcceptLabel();
        showTypes();
        setDirectory(panel.folder.qstring());
        selectFile(ToQString(panel.name));
        showAccessory();
        arrange();
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
            if (isPackage(folder))
                choose(folder);
        });
    }

    ~FileDialog() override
    {
        if (m_accessory)
            m_accessory->setParent(m_accessoryOwner);
    }

    FilePanelAnswer answer() const
    {
        FilePanelAnswer answer{
            .type = std::max(0, static_cast<int>(nameFilters().indexOf(selectedNameFilter())))};
        if (result() == Accepted) {
            for (const QString& file :
                 m_chosenFolder.isEmpty() ? selectedFiles() : QStringList{m_chosenFolder})
                answer.paths.emplace_back(file);
        }
        return answer;
    }

protected:
    // Qt's own panel grows with the font's dots to the inch as it shows, beyond a small screen at a large
    // font.
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        const QRect room = RoomOnScreen(*this);
        if (!room.contains(geometry())) {
            resize(size().boundedTo(room.size()));
            // The room is the inside's; move() places the frame.
            const QPoint inside = geometry().topLeft(), frame = pos();
            move(QPoint(
                     std::clamp(inside.x(), room.left(), std::max(room.left(), room.right() - width() + 1)),
                     std::clamp(inside.y(), room.top(), std::max(room.top(), room.bottom() - height() + 1))) -
                 (inside - frame));
        }
    }

private:
    // Qt names the button Open while a folder is named, for going into it, also as the folder's entries come
    // in later; here the button chooses the folder.
    void keepAcceptLabel()
    {
        auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
        m_acceptButton = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (m_acceptButton)
            m_acceptButton->installEventFilter(this);
    }

    void showTypes()
    {
        QStringList filters;
        for (const FilePanel::Type& type : m_panel.types)
            filters << nameFilter(type);
        if (filters.isEmpty())
            return;
        setNameFilters(filters);
        selectNameFilter(filters.value(m_panel.type));
    }

    // Qt's own widths cut off the dates and the names of places.
    void arrange()
    {
        // Its size suits text of the usual size, and grows with a large one's, as its columns' widths do.
        ResizeWithinScreen(*this, QSize(SideGrownWithText(fontMetrics(), kDialogSize.width()),
                                        SideGrownWithText(fontMetrics(), kDialogSize.height())));
        setSidebarUrls({QUrl("file:"), QUrl::fromLocalFile(QDir::homePath()),
                        QUrl::fromLocalFile(Platform::Folders::documents())});
        if (auto* sidebar = findChild<QWidget*>("sidebar"))
            sidebar->setMinimumWidth(SideGrownWithText(sidebar->fontMetrics(), kSidebarWidth));
        if (auto* view = findChild<QTreeView*>("treeView")) {
            view->header()->setStretchLastSection(false);
            view->header()->setSectionResizeMode(QHeaderView::Interactive);
            view->header()->setResizeContentsPrecision(0); // Measures the visible rows only.
            view->viewport()->installEventFilter(this);
            // As rows come in and their icons and sizes are read, once the list has laid them out.
            const QAbstractItemModel* files = view->model();
            const auto refit = [this] { fitColumns(); };
            connect(files, &QAbstractItemModel::layoutChanged, this, refit, Qt::QueuedConnection);
            connect(files, &QAbstractItemModel::rowsInserted, this, refit, Qt::QueuedConnection);
            connect(files, &QAbstractItemModel::dataChanged, this, refit, Qt::QueuedConnection);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_acceptButton) {
            if (const QString label = ToQString(m_panel.button);
                event->type() == QEvent::Paint && m_acceptButton->text() != label)
                m_acceptButton->setText(label);
        } else if (event->type() == QEvent::Resize) {
            fitColumns();
        }
        return QFileDialog::eventFilter(watched, event);
    }

    // The names keep their room first; the size, type and date take the width of what they show out of
    // what the names leave, cut short where it isn't enough, and the names have what is left over: at a
    // large font on a small screen the other columns would otherwise leave the names only an ellipsis.
    void fitColumns()
    {
        auto* view = findChild<QTreeView*>("treeView");
        if (!view)
            return;
        QHeaderView& header = *view->header();
        const QAbstractItemView& rows = *view; // whose sizes per column are public
        const auto wanted = [&](int column) {
            return std::max(header.sectionSizeHint(column), rows.sizeHintForColumn(column));
        };
        const int room = view->viewport()->width();
        int left = room - std::min(wanted(0), room);
        for (int column = 1; column < header.count(); ++column) {
            if (header.isSectionHidden(column))
                continue;
            int width = std::min(wanted(column), left);
            if (width < header.minimumSectionSize()) // which the header would make it
                width = 0;
            header.resizeSection(column, width);
            left -= width;
        }
        header.resizeSection(0, room - header.length() + header.sectionSize(0));
    }

    void showAccessory()
    {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!m_panel.accessory || !grid)
            return;
        m_accessory = m_panel.accessory;
        m_accessoryOwner = m_accessory->parentWidget();
        // Its rows line up with the file name's: labels under its label, controls under its field, which
        // the buttons beside it end.
        if (auto* form = qobject_cast<QFormLayout*>(m_accessory->layout())) {
            grid->addWidget(m_accessory, grid->rowCount(), 0, 1, 2);
            alignLabels(*grid, *form);
        } else {
            grid->addWidget(m_accessory, grid->rowCount(), 1);
        }
        m_accessory->show();
    }

    static void alignLabels(const QGridLayout& grid, QFormLayout& form)
    {
        std::vector<QWidget*> labels;
        for (int row = 0; row < grid.rowCount(); ++row) {
            const QLayoutItem* item = grid.itemAtPosition(row, 0);
            int column = 0, span = 0, rowSpan = 0, at = 0;
            if (item && item->widget() && item->widget() != form.parentWidget()) {
                grid.getItemPosition(grid.indexOf(item->widget()), &at, &column, &rowSpan, &span);
                if (span == 1)
                    labels.push_back(item->widget());
            }
        }
        for (int row = 0; row < form.rowCount(); ++row) {
            if (const QLayoutItem* item = form.itemAt(row, QFormLayout::LabelRole); item && item->widget())
                labels.push_back(item->widget());
        }
        int width = 0;
        for (const QWidget* label : labels)
            width = std::max(width, label->sizeHint().width());
        for (QWidget* label : labels)
            label->setMinimumWidth(width);
        form.setHorizontalSpacing(grid.horizontalSpacing());
    }

    bool isPackage(const QString& folder) const
    {
        return m_panel.kind != Kind::Folder && std::ranges::any_of(m_panel.types, [&](const auto& type) {
                   return HasPathExtension(folder, type.extensions);
               });
    }

    void choose(const QString& folder)
    {
        m_chosenFolder = folder;
        QDialog::accept();
    }

    void accept() override
    {
        // Typing a path leaves the folders on its way selected, and Qt prefers them to what was typed.
        const auto* name = findChild<QLineEdit*>("fileNameEdit");
        if (auto* list = findChild<QListView*>("listView"); list && name && name->isModified())
            list->selectionModel()->clearSelection();
        const QString first = selectedFiles().value(0);
        if (QFileInfo(first).isDir() && (m_panel.kind == Kind::OpenFileOrFolder || isPackage(first)))
            choose(QDir::cleanPath(first));
        else
            QFileDialog::accept();
    }

    const FilePanel& m_panel;
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_accessoryOwner;
    QString m_chosenFolder;
    QPointer<QPushButton> m_acceptButton;
};

} // namespace

FilePanelAnswer RunFileDialog(const FilePanel& panel)
{
    // On the heap, since its parent can be destroyed while it waits.
    const QPointer dialog = new FileDialog(panel);
    dialog->exec();
    const std::unique_ptr<FileDialog> owner(dialog.data());
    return owner ? owner->answer() : FilePanelAnswer{};
}
