/*
 * Runs the window that manages the term lists of the open libraries, with one tab for terms and
 * one for lists. initDialog, called after loadPopups, leads from the library to m_pTermsList, to
 * m_pTermList and to the controls. The delimiter boxes are an edit buffer compared with
 * m_delimiters, so whatever leaves the current list calls saveChangesToLibrary before m_pTermList
 * changes. The table model holds the list only while the terms tab shows. Reloading the model
 * drops the selection, so the handlers that reload select their rows again afterwards.
 */
#include "desktop/terms/QMTermListDialogController.h"

#include "desktop/shell/editing/ITermSource.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/terms/QMAddTermsFromFieldsController.h"
#include "desktop/terms/QMCustomNSTableView.h"
#include "desktop/terms/QMJournalListUpdateController.h"
#include "desktop/terms/QMLinkFieldsWithTermListsController.h"
#include "desktop/terms/QMNewTermController.h"
#include "desktop/terms/QMTLNameController.h"
#include "desktop/terms/TermTableModel.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/ScrollingPage.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using Quillmark::Term;
using Quillmark::TermDelimiters;

namespace {

constexpr int kMaxFieldLength = 65536; // As a field of the reference editor holds.
// More than these show their progress.
constexpr std::size_t kDeletesWithoutProgress = 500;
constexpr int kCopiesWithoutProgress = 100;

// Each pair is a bit of TermDelimiters::bits and the title of its box. buildListsTab lays the
// boxes out in this order, so a seventh entry would land at row 1, column 2, on top of the custom
// box.
constexpr std::pair<int, const char*> kDelimiters[] = {
    {TermDelimiters::Comma, "Comm&a ,"},         {TermDelimiters::Semicolon, "S&emicolon ;"},
    {TermDelimiters::Slash, "&Forward Slash /"}, {TermDelimiters::Backslash, "&Backslash \\"},
    {TermDelimiters::Hyphen, "&Hyphen -"},       {TermDelimiters::Period, "&Period ."},
};

// A journal's columns are separated by colons, so a colon or a backslash in them is escaped.
QString escaped(const QString& column)
{
    // Backslashes go first: the other way round, those just put before colons would be doubled.
    // The column a:b\c becomes a\:b\\c.
    return QString(column).replace('\\', "\\\\").replace(':', "\\:");
}

// Undoes escaped and the joining: a backslash takes the next character as it is, and a bare colon
// starts a column. The result has at least one column, so callers may use front().
QStringList journalColumns(const QString& line)
{
    QStringList columns(1);
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as text.
        if (line[i] == '\\' && i + 1 < line.size())
            columns.back() += line[++i];
        else if (line[i] == ':')
            columns.push_back({});
        else
            columns.back() += line[i];
    }
    return columns;
}

// A count of zero gets its own message rather than an error, since an import or update may find
// nothing to add.
void reportAdded(int count, const std::string& listName, QWidget* parent)
{
    PresentAlert({.kind = Alert::Kind::Information,
                  .text = count > 0 ? wLocalString("%@ term%@ inserted into the \"%@\" term list.",
                                                   ::countText(count), getPluralStr(count), listName)
                                    : wLocalString("No terms inserted into the \"%@\" term list.", listName),
                  .parent = parent});
}

} // namespace

// Builds the window without a list; loadPopups and then initDialog bring in the libraries and the
// terms.
QMTermListDialogController::QMTermListDialogController(QWidget* parent)
    : QDialog(parent),
      m_dbNames(new QComboBox),
      m_TabView(new QTabWidget),
      m_listsTableView(new QListWidget),
      m_termsTableView(new QMCustomNSTableView),
      m_terms(new TermTableModel(this)),
      m_displayCountOfTerms(new QLabel),
      m_CustomCheck(new QCheckBox(qLocalString("Cu&stom:"))),
      m_sCustomDelimField(new QLineEdit)
{
    setWindowTitle(qLocalString("Term Lists"));
    auto* layout = new QVBoxLayout(this);
    auto* libraryRow = new QHBoxLayout;
    auto* libraryLabel = new QLabel(qLocalString("&Library:"));
    libraryLabel->setBuddy(m_dbNames);
    // As wide as the window, not as a long name of a library, which the window would follow past the screen.
    m_dbNames->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    libraryRow->addWidget(libraryLabel);
    libraryRow->addWidget(m_dbNames, 1);
    layout->addLayout(libraryRow);
    auto* termsTab = new QWidget;
    auto* listsTab = new QWidget;
    buildTermsTab(*termsTab);
    buildListsTab(*listsTab);
    m_TabView->addTab(ScrollingPage(termsTab), qLocalString("&Terms"));
    m_TabView->addTab(ScrollingPage(listsTab), qLocalString("L&ists"));
    layout->addWidget(m_TabView, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMHelpContext::setSecretIdentity(termsTab, "Term Tabs");
    QMHelpContext::setSecretIdentity(listsTab, "Term Lists");
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    // Connected after the tabs are added: adding the first tab makes it current and emits
    // currentChanged, which would run onTabChanged before there is a list.
    connect(m_TabView, &QTabWidget::currentChanged, this, &QMTermListDialogController::onTabChanged);
    // Slots run in the order they were connected. The table took the model in buildTermsTab, so
    // its header has its new columns by the time updateHeaderView measures them.
    connect(m_terms, &QAbstractItemModel::modelReset, this, &QMTermListDialogController::updateHeaderView);
    // The viewport is watched rather than the table, because it also changes width when a scroll
    // bar comes or goes.
    m_termsTableView->viewport()->installEventFilter(this);
    connect(m_dbNames, &QComboBox::currentIndexChanged, this, &QMTermListDialogController::selectLibrary);
    ResizeWithinScreen(*this, {940, 520});
}

QMTermListDialogController::~QMTermListDialogController() = default;

// The table spans rows 0 to 4 beside the four buttons. Row 4 takes the spare height and keeps the
// buttons at the top, and the count goes below in row 5.
void QMTermListDialogController::buildTermsTab(QWidget& tab)
{
    auto* layout = new QGridLayout(&tab);
    m_termsTableView->setModel(m_terms);
    layout->addWidget(m_termsTableView, 0, 0, 5, 1);
    layout->setColumnStretch(0, 1);
    int row = 0;
    for (const auto& [name, title] : {std::pair{"New Term", "&New Term..."},
                                      {"Edit Term", "&Edit Term..."},
                                      {"Delete Term", "&Delete Term"},
                                      {"Insert Term", "In&sert Term"}}) {
        auto* button = new QPushButton(qLocalString(title));
        // The names are keys, used by the connections below and by button(), so a name changed
        // here must change there too.
        m_buttons[name] = button;
        layout->addWidget(button, row++, 1);
    }
    layout->setRowStretch(row, 1);
    layout->addWidget(m_displayCountOfTerms, 5, 0, 1, 2);
    connect(m_buttons["New Term"], &QPushButton::clicked, this, &QMTermListDialogController::onNewTerm);
    connect(m_buttons["Edit Term"], &QPushButton::clicked, this, &QMTermListDialogController::onEditTerm);
    connect(m_buttons["Delete Term"], &QPushButton::clicked, this, &QMTermListDialogController::onDeleteTerm);
    connect(m_buttons["Insert Term"], &QPushButton::clicked, this, &QMTermListDialogController::onInsertTerm);
    connect(m_termsTableView, &QAbstractItemView::doubleClicked, this,
            &QMTermListDialogController::onInsertTerm);
    connect(m_termsTableView, &QMCustomNSTableView::keyDownNotification, this,
            &QMTermListDialogController::scrollToMatch);
    connect(m_termsTableView, &QMCustomNSTableView::copyNotification, this,
            &QMTermListDialogController::copyTermsToPasteboard);
    // A cut whose copy was cancelled deletes nothing, which the clipboard doesn't hold.
    connect(m_termsTableView, &QMCustomNSTableView::cutNotification, this, [this] {
        if (copyTermsToPasteboard())
            onDeleteTerm();
    });
    connect(m_termsTableView, &QMCustomNSTableView::deleteNotification, this,
            &QMTermListDialogController::onDeleteTerm);
    // insertTermsFromPasteboard ends with FailOnError; the failure must be caught here, as an
    // exception may not pass through Qt's event handling.
    connect(m_termsTableView, &QMCustomNSTableView::pasteNotification, this,
            [this] { RunReportingFailures([this] { insertTermsFromPasteboard(); }); });
    connect(m_termsTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QMTermListDialogController::setTermViewControls);
    // Should a reset come with another selection model, it gets connected as well. With the same
    // model, UniqueConnection keeps setTermViewControls from running twice for one change.
    connect(m_terms, &QAbstractItemModel::modelReset, this, [this] {
        connect(m_termsTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &QMTermListDialogController::setTermViewControls, Qt::UniqueConnection);
    });
}

// The list of lists spans rows 0 to 7 beside seven buttons, row 7 taking the spare height, and the
// delimiters lie across both columns in row 8.
void QMTermListDialogController::buildListsTab(QWidget& tab)
{
    auto* layout = new QGridLayout(&tab);
    layout->addWidget(m_listsTableView, 0, 0, 8, 1);
    layout->setColumnStretch(0, 1);
    int row = 0;
    for (const auto& [name, title] : {std::pair{"Create List", "&Create List..."},
                                      {"Rename List", "&Rename List..."},
                                      {"Delete List", "&Delete List"},
                                      {"Update List", "&Update List..."},
                                      {"Import List", "I&mport List..."},
                                      {"Export List", "E&xport List..."},
                                      {"Link List", "Lin&k Lists..."}}) {
        auto* button = new QPushButton(qLocalString(title));
        m_buttons[name] = button;
        layout->addWidget(button, row++, 1);
    }
    layout->setRowStretch(row, 1);
    auto* delimiters = new QGroupBox(qLocalString("Term Delimiters"));
    auto* boxes = new QGridLayout(delimiters);
    // Two rows of four, the custom one last, keep the tab within a small screen at a large font.
    constexpr int kAcross = 4;
    // The six boxes fill row 0 and the first two places of row 1: the fifth, with i = 4, goes to
    // row 1, column 0.
    for (int i = 0; const auto& [bit, title] : kDelimiters) {
        auto* box = new QCheckBox(qLocalString(title));
        m_delimiterBoxes[bit] = box;
        boxes->addWidget(box, i / kAcross, i % kAcross);
        ++i;
    }
    boxes->addWidget(m_CustomCheck, 1, 2);
    boxes->addWidget(m_sCustomDelimField, 1, 3);
    layout->addWidget(delimiters, 8, 0, 1, 2);
    connect(m_CustomCheck, &QCheckBox::toggled, m_sCustomDelimField, &QWidget::setEnabled);
    connect(m_buttons["Create List"], &QPushButton::clicked, this, &QMTermListDialogController::onCreateList);
    connect(m_buttons["Rename List"], &QPushButton::clicked, this, &QMTermListDialogController::onRenameList);
    connect(m_buttons["Delete List"], &QPushButton::clicked, this, &QMTermListDialogController::onDeleteList);
    connect(m_buttons["Update List"], &QPushButton::clicked, this, &QMTermListDialogController::onUpdateList);
    connect(m_buttons["Import List"], &QPushButton::clicked, this, &QMTermListDialogController::onImportList);
    connect(m_buttons["Export List"], &QPushButton::clicked, this, &QMTermListDialogController::onExportList);
    connect(m_buttons["Link List"], &QPushButton::clicked, this, &QMTermListDialogController::onLinkLists);
    // A row of -1 means that no list is current, and a row equal to m_selTermList is shown
    // already; neither needs a load.
    connect(m_listsTableView, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_selTermList)
            selectList(row);
    });
}

// The name must be one given in buildTermsTab or buildListsTab, since the result of find is used
// without a check.
QPushButton& QMTermListDialogController::button(std::string_view name) const
{
    return *m_buttons.find(name)->second;
}

QCheckBox& QMTermListDialogController::delimiterBox(int bit) const
{
    return *m_delimiterBoxes.at(bit);
}

void QMTermListDialogController::loadPopups()
{
    // Entries of m_libraryList and of the popup share their positions, so an index of one serves
    // for the other.
    m_libraryList = LoadDBListIntoPopup(*m_dbNames);
}

// Needs loadPopups to have run, as the library is looked up in m_libraryList. A library not found
// there gives the first one, and listIndex is brought into range by initTermsList.
void QMTermListDialogController::initDialog(int listIndex, ITermSource* refView, Tab tab,
                                            ILibraryWindow* library)
{
    m_selTermList = listIndex;
    m_pRefView = refView;
    // A null source, or one that isn't a QObject, leaves this null, and Insert Term then stays
    // disabled.
    m_refViewObject = dynamic_cast<QObject*>(refView);
    const auto chosen =
        std::ranges::find_if(m_libraryList, [&](const auto& open) { return open == library; });
    m_curDBSelection = chosen != m_libraryList.end() ? static_cast<int>(chosen - m_libraryList.begin()) : 0;
    {
        // Without the blocker, selectLibrary or onTabChanged could run here, before the lists of
        // the chosen library are loaded.
        const QSignalBlocker quiet(m_dbNames);
        m_dbNames->setCurrentIndex(m_curDBSelection);
    }
    {
        const QSignalBlocker quiet(m_TabView);
        m_TabView->setCurrentIndex(tab);
    }
    setTermListsArray();
    buildTermListsArray();
    // Called by hand because the tab's signal was blocked. It saves delimiters first, but the
    // boxes have just been set from this same list.
    onTabChanged(tab);
    m_termsTableView->setFocus();
}

// Null when the selection lies outside the list, as it does when no library is open; callers must
// check.
ILibraryWindow* QMTermListDialogController::library() const
{
    return m_curDBSelection >= 0 && m_curDBSelection < std::ssize(m_libraryList)
               ? m_libraryList[m_curDBSelection]
               : nullptr;
}

QStringList QMTermListDialogController::termListNames() const
{
    QStringList names;
    for (int i = 0; i < m_listsTableView->count(); ++i)
        names.push_back(m_listsTableView->item(i)->text());
    return names;
}

void QMTermListDialogController::setTermListsArray()
{
    // Both are dropped first, so that a failure to get the new library's lists leaves none, rather
    // than those of the library before. setListViewControls then disables the buttons.
    m_pTermsList = nullptr;
    m_pTermList = nullptr;
    if (ILibraryWindow* window = library()) {
        m_isReadOnly = window->IsReadOnly();
        RunReportingFailures([&] { m_pTermsList = GetTermLists(window->getUserDatabase().get()); });
        initTermsList();
    }
    setListViewControls();
}

void QMTermListDialogController::initTermsList()
{
    if (!m_pTermsList)
        return;
    // Also run after a list is deleted, when the old index may be past the end: of three lists
    // with the last one deleted, index 2 becomes 1. The inner max keeps the upper bound at 0 when
    // there are no lists, since std::clamp needs its bounds in order.
    const int count = m_pTermsList->GetListCount();
    m_selTermList = std::clamp(m_selTermList, 0, std::max(count - 1, 0));
    m_pTermList = count > 0 ? m_pTermsList->GetListAt(m_selTermList) : nullptr;
    // On the lists tab the model stays empty; onTabChanged gives it the list when the terms tab
    // comes up.
    m_terms->setList(m_TabView->currentIndex() == TermsTab ? m_pTermList : nullptr);
    updateTermListItemCount();
}

void QMTermListDialogController::buildTermListsArray()
{
    // Clearing and refilling would emit currentRowChanged and so call selectList halfway through.
    // Callers that change the list must therefore call selectList or initTermsList themselves.
    const QSignalBlocker quiet(m_listsTableView);
    m_listsTableView->clear();
    for (int i = 0; m_pTermsList && i < m_pTermsList->GetListCount(); ++i) {
        const auto list = m_pTermsList->GetListAt(i);
        // A null list still takes a row, so that row i stays GetListAt(i).
        m_listsTableView->addItem(list ? ToQString(list->GetName()) : QString());
    }
    if (m_selTermList < m_listsTableView->count())
        m_listsTableView->setCurrentRow(m_selTermList);
}

// Stores the delimiters shown for an ordinary list of a library that can be changed.
void QMTermListDialogController::saveChangesToLibrary()
{
    // Journal and author lists show their boxes cleared whatever they store, so saving what is
    // shown would wipe their delimiters. The test must match usesDelimiters in
    // setListViewControls.
    if (!m_pTermList || m_isReadOnly || m_pTermList->IsJournalList() || m_pTermList->IsAuthorList())
        return;
    // A clear custom box counts as no custom text, even if something is still typed in the field.
    TermDelimiters shown{0, m_CustomCheck->isChecked() ? m_sCustomDelimField->text().toStdString() : ""};
    for (const auto& [bit, box] : m_delimiterBoxes)
        shown.bits |= box->isChecked() ? bit : 0;
    // Written only when something differs from what was loaded. m_delimiters moves on only after a
    // successful write, so a failed one is tried again at the next call.
    if (shown != m_delimiters && ReportOnError(m_pTermList->SetDelimiters(shown)))
        m_delimiters = shown;
}

// Loads the delimiter boxes from the list as well as enabling the buttons, so unsaved ticks are
// lost unless saveChangesToLibrary ran before.
void QMTermListDialogController::setListViewControls()
{
    const bool valid = static_cast<bool>(m_pTermList);
    const bool writable = !m_isReadOnly;
    for (const char* name : {"Rename List", "Delete List", "Update List", "Export List", "Link List"})
        button(name).setEnabled(valid && writable);
    const bool usesDelimiters = valid && !m_pTermList->IsJournalList() && !m_pTermList->IsAuthorList();
    // The state that saveChangesToLibrary compares with, so it has to be taken together with the
    // boxes.
    m_delimiters = valid ? m_pTermList->GetDelimiters() : TermDelimiters{};
    for (const auto& [bit, box] : m_delimiterBoxes) {
        box->setEnabled(usesDelimiters && writable);
        box->setChecked(usesDelimiters && (m_delimiters.bits & bit) != 0);
    }
    const bool custom = usesDelimiters && !m_delimiters.custom.empty();
    m_CustomCheck->setEnabled(usesDelimiters && writable);
    m_CustomCheck->setChecked(custom);
    m_sCustomDelimField->setText(custom ? ToQString(m_delimiters.custom) : QString());
    // Set after the check box, whose toggled signal enables this field even when the library can't
    // be changed.
    m_sCustomDelimField->setEnabled(custom && writable);
    button("Import List").setEnabled(valid && writable);
    const int count = m_pTermsList ? m_pTermsList->GetListCount() : 0;
    // The button goes off when the library holds kMaxLists lists. It needs no current list, so the
    // first one can be created.
    button("Create List").setEnabled(m_pTermsList && writable && count < Quillmark::ITermLists::kMaxLists);
    button("New Term").setEnabled(valid && writable);
    setTermViewControls();
}

// Runs on each change of selection. A model reset clears the selection without selectionChanged,
// so code that reloads the terms calls this itself.
void QMTermListDialogController::setTermViewControls()
{
    const bool writable = !m_isReadOnly && m_pTermList;
    const bool selected = m_termsTableView->selectionModel()->hasSelection();
    m_termsTableView->setEditable(writable);
    button("New Term").setEnabled(writable);
    button("Edit Term").setEnabled(writable && selected);
    button("Delete Term").setEnabled(writable && selected);
    button("Insert Term").setEnabled(selected && m_pRefView && m_refViewObject);
}

void QMTermListDialogController::updateTermListItemCount()
{
    if (!m_pTermList) {
        m_displayCountOfTerms->clear();
        return;
    }
    // Counted from the model, so the list must have been given to it before.
    const int count = m_terms->rowCount();
    m_displayCountOfTerms->setText(m_pTermList->IsJournalList()
                                       ? qLocalString(" %@ Journal%@ in the %@ List.", ::countText(count),
                                                      getPluralStr(count), m_pTermList->GetName())
                                       : qLocalString(" %@ Term%@ in the %@ List.", ::countText(count),
                                                      getPluralStr(count), m_pTermList->GetName()));
}

// Each abbreviation is as wide as what it holds, and the term or the full name takes the rest of the table,
// or what its texts need if that is more, past which the table scrolls. The columns are measured when the
// list is loaded, since a reload makes the header anew.
void QMTermListDialogController::updateHeaderView()
{
    QHeaderView& header = *m_termsTableView->horizontalHeader();
    header.setStretchLastSection(false);
    m_abbreviationsWidth = 0;
    for (int column = 1; column < m_terms->columnCount(); ++column) {
        header.resizeSection(column, columnWidth(column));
        // Read back from the header, which may hold a section to its own least or greatest size.
        m_abbreviationsWidth += header.sectionSize(column);
    }
    // Without a list the model has no columns, and there is nothing to measure.
    if (m_terms->columnCount() == 0)
        return;
    m_fullNameWidth = columnWidth(0);
    fitFullNameColumn();
}

// The widest texts of a column are among those of most characters: those are measured, with the rows in view,
// where Qt would measure a thousand rows from the top and miss a wider text further down.
int QMTermListDialogController::columnWidth(int column)
{
    constexpr int kLongestMeasured = 100;
    std::vector<int> rows =
        m_terms->list() ? m_terms->list()->GetLongestTerms(column, kLongestMeasured) : std::vector<int>();
    // rowAt gives -1 when no row lies at the top, as in an empty table.
    const int first = std::max(m_termsTableView->rowAt(0), 0);
    // One more row than fits whole, for the one cut off at the bottom: a viewport 300 high with
    // rows of 24 gives 13. The loop below stops at the last term.
    const int inView = m_termsTableView->viewport()->height() /
                           std::max(m_termsTableView->verticalHeader()->defaultSectionSize(), 1) +
                       1;
    for (int row = first; row < std::min(first + inView, m_terms->rowCount()); ++row)
        rows.push_back(row);
    // Never narrower than its own header text, even when the column is empty.
    return std::max(m_termsTableView->widthOfRows(column, rows),
                    m_termsTableView->horizontalHeader()->sectionSizeHint(column));
}

void QMTermListDialogController::fitFullNameColumn()
{
    if (m_terms->columnCount() == 0)
        return;
    // In a viewport 600 wide with abbreviations of 200, a name that needs 350 gets 400, and one
    // that needs 500 gets 500, so the table scrolls by 100.
    const int rest = m_termsTableView->viewport()->width() - m_abbreviationsWidth;
    m_termsTableView->horizontalHeader()->resizeSection(0, std::max(m_fullNameWidth, rest));
}

// The window opens as wide as the terms of its list need, as far as the screen has room, so that the user
// sees each whole; it keeps its width as the user goes to another list.
void QMTermListDialogController::fitTerms()
{
    // m_fitted makes this happen once. It is set only when there are terms to fit to, so a window
    // first shown on the lists tab isn't counted as fitted.
    if (m_fitted || m_TabView->currentIndex() != TermsTab || !m_pTermList)
        return;
    m_fitted = true;
    // Names of 500 and abbreviations of 200 in a viewport of 600 ask for 100 more; zero or less
    // means that all is in view.
    const int more = m_fullNameWidth + m_abbreviationsWidth - m_termsTableView->viewport()->width();
    if (more <= 0)
        return;
    ResizeWithinScreen(*this, size() + QSize(more, 0));
    adjustPosition(parentWidget()); // Over its window again, as it was placed for its former size.
}

void QMTermListDialogController::showEvent(QShowEvent* event)
{
    // The base class comes first, as the viewport has its real width only once the window is laid
    // out and shown.
    QDialog::showEvent(event);
    fitTerms();
}

bool QMTermListDialogController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_termsTableView->viewport() && event->type() == QEvent::Resize)
        fitFullNameColumn();
    // The event is only observed, so the viewport still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void QMTermListDialogController::onTabChanged(int tab)
{
    // Comes first, because setListViewControls at the end sets the boxes from the stored
    // delimiters again.
    saveChangesToLibrary();
    if (tab == TermsTab) {
        if (m_terms->list() != m_pTermList) // Else it shows them already, as it does once the window opens.
            m_terms->setList(m_pTermList);
        m_termsTableView->scrollToTop();
        updateTermListItemCount();
    } else {
        m_termsTableView->clearSelection();
        // Emptying the model here spares onCreateList, onDeleteList, onImportList and onUpdateList
        // a reload: the terms are read afresh when the user returns to their tab.
        m_terms->setList(nullptr);
        buildTermListsArray();
    }
    setListViewControls();
}

// The order matters: the boxes still belong to the old list and must be stored in it before
// initTermsList replaces m_pTermList.
void QMTermListDialogController::selectList(int index)
{
    saveChangesToLibrary();
    m_selTermList = index;
    initTermsList();
    setListViewControls();
}

void QMTermListDialogController::selectLibrary(int index)
{
    // The library already in use keeps its current list instead of going back to the first.
    if (index == m_curDBSelection)
        return;
    // The other library's list goes with it: the new one starts at its first list.
    saveChangesToLibrary();
    m_curDBSelection = index;
    m_selTermList = 0;
    setTermListsArray();
    buildTermListsArray();
    // Gives the model the new list on the terms tab, or clears it on the lists tab.
    onTabChanged(m_TabView->currentIndex());
}

void QMTermListDialogController::onCreateList()
{
    saveChangesToLibrary();
    QMTLNameController names(m_pTermsList, {}, this);
    if (names.exec() != QDialog::Accepted || names.newListName().isEmpty())
        return;
    CBasePtr<Quillmark::ITermList> created;
    if (!ReportOnError(
            m_pTermsList->CreateList(names.newListName().toStdString(), names.isJournalList(), created)))
        return;
    // The new list is taken to be the last one.
    m_selTermList = m_pTermsList->GetListCount() - 1;
    buildTermListsArray();
    // buildTermListsArray moved the highlight with its signals blocked, so the list has to be
    // loaded here.
    selectList(m_selTermList);
}

void QMTermListDialogController::onRenameList()
{
    saveChangesToLibrary();
    if (!m_pTermList)
        return;
    QMTLNameController names(m_pTermsList, ToQString(m_pTermList->GetName()), this);
    if (names.exec() != QDialog::Accepted || names.newListName().isEmpty())
        return;
    // The names are read again from the library, and the renamed list keeps its place as the
    // current one.
    if (ReportOnError(m_pTermList->Rename(names.newListName().toStdString())))
        buildTermListsArray();
}

void QMTermListDialogController::onDeleteList()
{
    saveChangesToLibrary();
    if (!m_pTermList)
        return;
    // Copied before the deletion, which takes the name as its argument.
    const std::string name = m_pTermList->GetName();
    // Only a list with terms is asked about; an empty one is deleted at once.
    if (const int count = m_pTermList->GetTermCount(); count > 0) {
        const Alert question{
            .text = wLocalString("deleteTermlistWarning", name, ::countText(count), getPluralStr(count)),
            .buttons = {wLocalString("OK"), wLocalString("Cancel")},
            .parent = this};
        // Button 0 is OK, the first in the array above; any other answer keeps the list.
        if (PresentAlert(question).button != 0)
            return;
    }
    if (!ReportOnError(m_pTermsList->DeleteList(name)))
        return;
    // Released before initTermsList picks the list that now stands at the same index, or the new
    // last one.
    m_pTermList = nullptr;
    initTermsList();
    buildTermListsArray();
    setListViewControls();
}

// Both kinds of dialog only choose fields and records; the terms are added here, once the dialog
// is gone.
void QMTermListDialogController::onUpdateList()
{
    saveChangesToLibrary();
    ILibraryWindow* window = library();
    if (!m_pTermList || !window)
        return;
    std::vector<Field> fields;
    bool selectedOnly = false;
    if (m_pTermList->IsJournalList()) {
        QMJournalListUpdateController dialog(m_pTermList, window->selectedCount(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        fields = dialog.fieldsIDs();
        selectedOnly = dialog.useSelectedRecordList();
    } else {
        QMAddTermsFromFieldsController dialog(m_pTermList, window->selectedCount(), m_isReadOnly, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        fields = dialog.fieldsIDs();
        selectedOnly = dialog.useSelectedRecordList();
    }
    // Nothing chosen means nothing to read, and no report either.
    if (fields.empty())
        return;
    // Unless the user asked for the selected references alone, the window's current records are
    // read.
    const auto records = selectedOnly ? window->GetSelectedRecordList() : window->currentRecordList();
    int added = 0;
    if (ReportOnError(m_pTermList->AddTermsFromRecords(*records, fields,
                                                       Quillmark::CreateUndoableProgress().get(), added)))
        reportAdded(added, m_pTermList->GetName(), this);
}

void QMTermListDialogController::onImportList()
{
    saveChangesToLibrary();
    if (!m_pTermList)
        return;
    const auto chosen = PresentFilePanel({.title = wLocalString("Choose a File"),
                                          .button = wLocalString("Choose"),
                                          .purpose = "Term Lists",
                                          .types = {{wLocalString("Term Files"), {L"txt"}}},
                                          .parent = this});
    if (!chosen)
        return;
    int added = 0;
    const Status status =
        m_pTermList->ImportTerms(chosen.path().utf8(), Quillmark::CreateUndoableProgress().get(), added);
    // A file that can't be read as text gets a message that names it; other failures take the
    // general report below.
    if (status == Status::ConversionError) {
        PresentAlert({.text = wLocalString(
                          "“%@” is not a list of terms, as it is not a text file. Nothing was imported.",
                          chosen.path().get_item(CPath::item_name).wide()),
                      .parent = this});
        return;
    }
    if (ReportOnError(status))
        reportAdded(added, m_pTermList->GetName(), this);
}

void QMTermListDialogController::onExportList()
{
    saveChangesToLibrary();
    if (!m_pTermList)
        return;
    const auto chosen = PresentFilePanel({.kind = FilePanel::Kind::Save,
                                          .title = wLocalString("Terms export file"),
                                          .purpose = "Term Lists",
                                          .name = Common::UTF8ToWide(m_pTermList->GetName()),
                                          .types = {{wLocalString("Term Files"), {L"txt"}}},
                                          .parent = this});
    // A cancelled panel writes nothing.
    if (chosen)
        ReportOnError(m_pTermList->ExportTerms(chosen.path().utf8()));
}

void QMTermListDialogController::onLinkLists()
{
    saveChangesToLibrary();
    QMLinkFieldsWithTermListsController dialog(library(), this);
    dialog.exec();
    setListViewControls();
}

// The selected rows from top to bottom. Qt promises no order for selectedRows, while callers take
// the front as the first row and the back as the last.
std::vector<int> QMTermListDialogController::selectedTermRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_termsTableView->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::ranges::sort(rows);
    return rows;
}

void QMTermListDialogController::selectTermRow(std::optional<int> row, bool extend)
{
    // Takes the result of a search or an old row number as it comes: no row, or one past the end,
    // changes nothing.
    if (!row || *row < 0 || *row >= m_terms->rowCount())
        return;
    const QModelIndex index = m_terms->index(*row, 0);
    // Rows selects every column of the row, which selectedTermRows depends on: selectedRows leaves
    // out a row that is only partly selected.
    m_termsTableView->selectionModel()->setCurrentIndex(
        index, (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                   QItemSelectionModel::Rows);
    m_termsTableView->scrollTo(index);
}

void QMTermListDialogController::updateTableView()
{
    // Gathered before the reload, which clears the selection; each row is then added back to it.
    const std::vector<int> rows = selectedTermRows();
    m_terms->reload();
    for (const int row : rows)
        selectTermRow(row, true);
    updateTermListItemCount();
    setTermViewControls();
}

void QMTermListDialogController::onNewTerm()
{
    if (!m_pTermList)
        return;
    QMNewTermController dialog(m_pTermList, {}, m_isReadOnly, this);
    // Save keeps the dialog open, so the table follows each stored term while the dialog runs.
    connect(&dialog, &QMNewTermController::termsChanged, this, &QMTermListDialogController::updateTableView);
    dialog.exec();
    // Set by Save as well as by OK, so the last term stored is selected even when the dialog then
    // ends with Cancel.
    if (dialog.termIndex()) {
        m_termsTableView->clearSelection();
        selectTermRow(dialog.termIndex(), false);
    }
}

void QMTermListDialogController::onEditTerm()
{
    const std::vector<int> rows = selectedTermRows();
    if (!m_pTermList || rows.empty())
        return;
    // With several rows selected, the topmost is edited.
    QMNewTermController dialog(m_pTermList, m_pTermList->GetTerm(rows.front()), m_isReadOnly, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The term may have moved to another row, so the old selection is dropped and the row
        // found by the dialog is selected.
        updateTableView();
        m_termsTableView->clearSelection();
        selectTermRow(dialog.termIndex(), false);
    }
}

void QMTermListDialogController::onDeleteTerm()
{
    const std::vector<int> rows = selectedTermRows();
    if (!m_pTermList || rows.empty() || m_isReadOnly)
        return;
    // Many terms take a while, which a window shows; the few go at once.
    const auto progress = rows.size() > kDeletesWithoutProgress
                              ? Quillmark::CreateProgressWithoutCancel(Common::LocalString("Deleting Terms"))
                              : nullptr;
    // Whatever the result, the table is loaded again below and so shows what the list then holds.
    ReportOnError(m_pTermList->DeleteTerms(rows, progress.get()));
    m_terms->reload();
    // The selection goes to the term that moved up into the first deleted row, or to the new last
    // one: with rows 8 and 9 of ten deleted, eight remain and row 7 is selected.
    if (const int count = m_terms->rowCount(); count > 0)
        selectTermRow(std::min(rows.front(), count - 1), false);
    updateTermListItemCount();
    // Needed when the last term is gone: no row gets selected then, so no signal would turn off
    // Edit Term and Delete Term.
    setTermViewControls();
}

// Also runs on a double click, which no disabled button holds back, so the text view is checked
// again here.
void QMTermListDialogController::onInsertTerm()
{
    if (!m_pRefView || !m_refViewObject)
        return;
    QStringList terms;
    qsizetype length = 0;
    for (const int row : selectedTermRows()) {
        terms.push_back(m_terms->termText(row));
        length += terms.back().size() + 1;
    }
    if (terms.isEmpty())
        return;
    // Terms are separated by a carriage return, with none after the last.
    const QString joined = terms.join('\r');
    // The whole field counts, including the selected part that would be replaced. With 65000
    // characters there, 535 more are accepted and 536 are refused, so the field stays at 65535 or
    // below, the number that the message gives.
    if (length > kMaxFieldLength ||
        joined.size() + m_pRefView->getEntireTextField().size() >= kMaxFieldLength)
        PresentAlert({.text = wLocalString("tooMuchtextInField", kMaxFieldLength - 1), .parent = this});
    else
        RunReportingFailures([&] { m_pRefView->ReplaceSelectionWithText(joined); });
    accept();
}

void QMTermListDialogController::scrollToMatch(const QString& text)
{
    if (!m_pTermList)
        return;
    // The gathered keys are searched as one text; when nothing is found, the selection stays where
    // it is.
    if (const std::optional<int> found = m_pTermList->FindTerm(text.toStdString()))
        selectTermRow(found, false);
}

// Returns true only once the text is on the clipboard, which a cut waits for before it deletes.
bool QMTermListDialogController::copyTermsToPasteboard()
{
    const std::vector<int> selected = selectedTermRows();
    if (!m_pTermList || selected.empty())
        return false;
    // The rows from the first selected to the last, those between them too.
    const int first = selected.front();
    const int last = selected.back();
    std::optional<QMProgressWindowController> progress;
    if (last - first > kCopiesWithoutProgress) {
        progress.emplace(qLocalString("Copying Terms"), 0, last - first);
        progress->setCancelsAtOnce(qLocalString("Cancelling…")); // Nothing is changed until the end.
        progress->beginProgress();
    }
    QStringList lines;
    for (int row = first; row <= last; ++row) {
        // Cancelling leaves the clipboard as it was, since it is set only after the loop.
        if (progress && !progress->updateProgress(row - first))
            return false;
        if (!m_terms->isJournalList()) {
            lines.push_back(m_terms->termText(row));
            continue;
        }
        QStringList columns;
        // All four columns are written, empty ones too: a journal with one abbreviation gives
        // Nature:Nat:: and reads back into the same places.
        for (int column = 0; column < 4; ++column)
            columns.push_back(escaped(m_terms->termText(row, column)));
        lines.push_back(columns.join(':'));
    }
    if (progress)
        progress->endProgress();
    QApplication::clipboard()->setText(lines.join('\n'));
    return true;
}

// Reads one term from each line, in the form that copyTermsToPasteboard writes, and selects the
// terms in the table. The result is true only if every one of them was added.
bool QMTermListDialogController::insertTermsFromPasteboard()
{
    if (!m_pTermList || m_isReadOnly)
        return false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) {
        PresentAlert({.text = wLocalString("Pasteboard does not contain a string."), .parent = this});
        return false;
    }
    std::vector<Term> terms;
    for (const QString& line : data->text().split('\n')) {
        // Blank lines, such as the one after a final line break, are skipped; trimming also
        // removes the carriage return of a Windows line end.
        if (line.trimmed().isEmpty())
            continue;
        if (!m_terms->isJournalList()) {
            terms.push_back({line.trimmed().toStdString()});
            continue;
        }
        const QStringList columns = journalColumns(line.trimmed());
        Term& term = terms.emplace_back(Term{columns.front().trimmed().toStdString()});
        // Missing abbreviations stay empty, and columns past the fourth are dropped.
        for (int column = 1; column < std::min<int>(columns.size(), 4); ++column)
            term.abbreviations.at(column - 1) = columns[column].trimmed().toStdString();
    }
    int added = 0;
    // The status is held back until the table has been refreshed, so that it shows whatever did
    // get in before a failure is raised.
    const Status status = m_pTermList->AddTerms(terms, added);
    m_terms->reload();
    m_termsTableView->clearSelection();
    // Each pasted term that the list now holds is selected, including those it had before; one
    // that isn't found is passed over.
    for (const Term& term : terms)
        selectTermRow(m_pTermList->FindTerm(term.text), true);
    updateTermListItemCount();
    FailOnError(status);
    return added == std::ssize(terms);
}

// OK, Close and Escape all end here, since Qt's accept and reject call done, so delimiters changed
// last are stored however the window is closed.
void QMTermListDialogController::done(int result)
{
    // A failure to store them is reported, and the window closes all the same.
    RunReportingFailures([this] { saveChangesToLibrary(); });
    QDialog::done(result);
}
