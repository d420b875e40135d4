/*
 * Puts a ContentManagerController in a window of its own and adds what only the manager offers:
 * marking, a download link, New, Edit and Delete. The controller keeps the list and its selection,
 * and each action asks it for selectedItems() at the moment it runs. Menu commands are registered
 * on the controller's CommandTarget, while buttons, keys and double clicks call the same private
 * methods. Whether the kind has an editor, as EditorsOf() tells, decides if New and Edit are there
 * at all.
 */
#include "desktop/content/manager/ContentManagerWindow.h"

#include "desktop/content/files/IContentEditors.h"
#include "desktop/content/manager/ContentCommands.h"
#include "desktop/content/manager/ContentManagerController.h"
#include "desktop/shell/commands/ListCommands.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/tables/QMKeyFriendlyTable.h"
#include "widgets/urls/QMURL.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

ContentManagerWindow::ContentManagerWindow(ContentFiles& files)
    : m_files(files),
      m_controller(new ContentManagerController(files, ContentManagerController::Mode::Manager))
{
    setWindowTitle(qLocalString(files.traits().managerTitle));
    setCloseTitle(files.traits().closeTitle);
    setCentralWidget(m_controller);
    addControls();
    handleCommands();
    // The frame belongs to the window the controller sits in, so this follows setCentralWidget().
    m_controller->setWindowFrame();
}

void ContentManagerWindow::addControls()
{
    auto* marks = new QMenu(this);
    // Both actions reach only the rows now shown. With a search that leaves 3 of 200 files, Mark
    // All adds those 3 to the favourites and doesn't touch the other 197.
    marks->addAction(qLocalString("&Mark All"), this, [this] { m_controller->dataSource().allFavorites(); });
    marks->addAction(qLocalString("&Unmark All"), this,
                     [this] { m_controller->dataSource().noneFavorites(); });
    auto* mark = new QPushButton(qLocalString("Mark"));
    mark->setMenu(marks);
    m_controller->addTool(mark);

    // A kind whose download page has no real host gets no button. The lambda copies the address,
    // because this variable ends with the if statement while the button lives on.
    if (const std::wstring downloads = wLocalString(m_files.traits().downloadPage);
        QMURL::HasRealHost(downloads)) {
        auto* getMore = new QPushButton(qLocalString("Get More on the Web..."));
        connect(getMore, &QPushButton::clicked, this, [downloads] { QMURL::LaunchURL(downloads); });
        m_controller->addButton(getMore);
    }

    // Kinds without an editor leave here, so a control meant for every kind has to be added above
    // this line.
    if (!EditorsOf(m_files.traits().kind))
        return;
    auto* newButton = new QPushButton(qLocalString("New"));
    connect(newButton, &QPushButton::clicked, this, [this] { OnNewItem(); });
    m_controller->addButton(newButton);
    auto* editButton = new QPushButton(qLocalString("Edit"));
    const auto enableEdit = [this, editButton] {
        editButton->setEnabled(!m_controller->selectedItems().isEmpty());
    };
    // Called once by hand, since selectionChanged reports only later changes and the button would
    // otherwise start out enabled with nothing selected.
    enableEdit();
    connect(m_controller, &ContentManagerController::selectionChanged, editButton, enableEdit);
    connect(editButton, &QPushButton::clicked, this, [this] { OnEditOrChose(); });
    m_controller->addButton(editButton);
}

void ContentManagerWindow::OnNewItem()
{
    if (IContentEditors* editors = EditorsOf(m_files.traits().kind))
        editors->newDocument(m_files.traits().kind);
}

void ContentManagerWindow::OnEditOrChose()
{
    IContentEditors* editors = EditorsOf(m_files.traits().kind);
    // A limit on how many editors one command opens: with 14 files selected, the first 10 in row
    // order open and the other 4 are passed over.
    constexpr int kMostAtOnce = 10;
    for (const QString& name : m_controller->selectedItems().mid(0, kMostAtOnce)) {
        if (editors)
            editors->edit(m_files.traits().kind, name);
    }
}

void ContentManagerWindow::handleCommands()
{
    QMKeyFriendlyTable* table = &m_controller->table();
    // Makes the state callback for commands that need a selection. The title is kept as a pointer
    // and looked up each time the state is asked for, so its text must live as long as the command
    // target.
    const auto withSelection = [table](const char* title) {
        return [=](CommandState& state) {
            state.enabled = table->selectionModel()->hasSelection();
            state.title = qLocalString(title);
        };
    };
    CommandTarget& target = CommandTarget::of(m_controller);
    target.handle(
        kShowSelected,
        [this] { m_controller->dataSource().refreshWithIndexSet(m_controller->selectedItems()); },
        withSelection("Show &Selected"));
    target.handle(
        kHideSelected,
        [this] { m_controller->dataSource().refreshExcludingIndexSet(m_controller->selectedItems()); },
        withSelection("&Hide Selected"));
    target.handle(
        kEditDelete, [this] { deleteSelectedItems(); }, withSelection(m_files.traits().deleteTitle));
    target.handle(kEditSelectAll, [table] { table->selectAll(); });

    // Keys arrive here without the enabled state that guards the menu command. With nothing
    // selected, deleteSelectedItems() returns before it asks anything.
    connect(table, &QMKeyFriendlyTable::didHandleKeyDown, this, [this](const QKeyEvent& event) {
        if (event.key() == Qt::Key_Delete || event.key() == Qt::Key_Backspace)
            deleteSelectedItems();
    });
    const ContentKindTraits& traits = m_files.traits();
    if (EditorsOf(traits.kind)) {
        target.handle(
            kNewItem, [this] { OnNewItem(); },
            [&traits](CommandState& state) { state.title = qLocalString(traits.newTitle); });
        target.handle(kEditItem, [this] { OnEditOrChose(); }, withSelection(traits.editTitle));
        connect(table, &QAbstractItemView::doubleClicked, this, [this] { OnEditOrChose(); });
    }
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& position) {
        MenuTable items{kEditDelete, "-", kShowAll, kShowSelected, kHideSelected};
        // New and Edit go in front of Delete, in that order, and only for kinds whose commands
        // were registered above.
        if (EditorsOf(m_files.traits().kind))
            items.insert(items.begin(), {kNewItem, kEditItem});
        // A table reports the position in its viewport's coordinates, not its own, so the viewport
        // does the mapping. Mapping from the table would put the menu off by the size of the
        // headers.
        ShowContextMenu(table, items, table->viewport()->mapToGlobal(position));
    });
}

void ContentManagerWindow::deleteSelectedItems()
{
    const QStringList names = m_controller->selectedItems();
    if (names.isEmpty())
        return;
    // One file is asked about by name, several by their number.
    const std::wstring question =
        names.size() == 1
            ? wLocalString("Are you sure you want to delete \"%@\"?", names.first())
            : wLocalString("Are you sure you want to delete the %@ selected items?", countText(names.size()));
    // The index of OK in the button list below, where Cancel is 0. The two must change together;
    // an answer other than 1 deletes nothing.
    constexpr int kOkButton = 1;
    if (PresentAlert(
            {Alert::Kind::Critical, question, {wLocalString("Cancel"), wLocalString("OK")}, {}, {}, this})
            .button != kOkButton)
        return;
    // A file that can't be removed is reported and the loop goes on, so one failure doesn't keep
    // the rest from being deleted.
    for (const QString& name : names) {
        if (!CFileUtils::remove(m_files.pathOf(name)))
            PresentError(wLocalString("IDS_DELETECONTENTFILEERR", name), this);
    }
    // Told once after the loop, also when some removals failed, because others may have succeeded.
    m_files.filesDidChange();
}
