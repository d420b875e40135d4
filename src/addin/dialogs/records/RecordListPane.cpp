/*
 * Lists the records of a set, sortable and searchable by typing, and reports what the user picks.
 * Sets come in through DisplayRecordSet, which sorts by the header's indicator, hands the set to
 * the model, updates the labels and selects a row. A changed selection passes through
 * onSelectionChanged, which names the library and then emits selectionChanged to the dialog. A
 * click on a heading goes back through DisplayRecordSet with the same set and query, so m_query
 * has to match the set that is shown. The pane runs no search itself but emits searchRequested.
 */
#include "addin/dialogs/records/RecordListPane.h"

#include "addin/dialogs/records/RecordListModel.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/QtText.h"
#include "widgets/Icons.h"
#include "widgets/tables/QMKeyFriendlyTable.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

namespace {

enum class Text { NoSearchYet = 25025, NothingFound = 25026 };

// Widths for the first four columns. The last column has none, since the header stretches it over
// what is left.
constexpr int kColumnWidths[] = {140, 60, 320, 130};
constexpr int kListHeight = 300, kDetailHeight = 170;

// Collects what is typed in quick succession.
class TypeSelectTable : public QMKeyFriendlyTable {
public:
    explicit TypeSelectTable(std::function<void(const QString&)> select) : m_select(std::move(select)) {}

    // Replaces the view's own search, so that the lookup is made in the record set and not row by
    // row through the model. Typing "s" and then "m" quickly selects for "s" and then for "sm";
    // after a pause, "m" starts anew.
    void keyboardSearch(const QString& text) override
    {
        // A timer that was never started isn't valid, so the first key begins with empty text.
        if (!m_lastKey.isValid() || m_lastKey.hasExpired(QApplication::keyboardInputInterval()))
            m_typed.clear();
        m_typed += text;
        m_select(m_typed);
        // Started after the selecting, so that a slow lookup doesn't use up the time allowed for
        // the next key.
        m_lastKey.start();
    }

private:
    std::function<void(const QString&)> m_select;
    QString m_typed;
    QElapsedTimer m_lastKey;
};

// These labels show queries and library names. A label left to detect the format itself could take
// a "<" in them for markup.
QLabel* plainLabel()
{
    auto* const label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

RecordListPane::RecordListPane(const QString& lastColumn, QWidget* detail)
    : m_searchField(new QLineEdit),
      m_find(new QPushButton(qLocalString("&Find"))),
      m_table(
          new TypeSelectTable([this](const QString& text) { RunGuarded([&] { selectByTyping(text); }); })),
      m_model(new RecordListModel(lastColumn, this)),
      m_cueBanner(plainLabel()),
      m_recordCount(plainLabel()),
      m_library(plainLabel())
{
    m_searchField->setPlaceholderText(qLocalString("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->installEventFilter(this);
    // textEdited isn't emitted for setText, so a dialog that fills in the field doesn't set off a
    // request.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty())
            emit searchRequested({});
    });
    // A push button in a dialog is auto-default unless told otherwise, and would take over Return
    // from the default button when focused.
    m_find->setAutoDefault(false);
    connect(m_find, &QPushButton::clicked, this,
            [this] { emit searchRequested(m_searchField->text().toStdWString()); });
    setUpTable();

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    auto* const searchRow = new QHBoxLayout;
    layout->addLayout(searchRow);
    searchRow->addWidget(m_searchField, 1);
    searchRow->addWidget(m_find);

    auto* const splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_table);
    splitter->addWidget(detail);
    splitter->setSizes({kListHeight, kDetailHeight});
    layout->addWidget(splitter, 1);

    auto* const statusRow = new QHBoxLayout;
    layout->addLayout(statusRow);
    statusRow->addWidget(m_library, 1);
    statusRow->addWidget(m_recordCount);
    // Comes last because it uses the header, the model and the labels. It leaves the pane in its
    // state for no set, with the banner asking for a search.
    DisplayRecordSet(nullptr);
}

void RecordListPane::setUpTable()
{
    // The model must be set first: this gives the header its columns to size and creates the
    // selection model that is connected below.
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setAlternatingRowColors(true);
    QHeaderView* const header = m_table->horizontalHeader();
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    // Set before sortIndicatorChanged is connected, so that setting up doesn't display anything.
    header->setSortIndicator(0, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    // Widths for text of the usual size, grown with a large one, and each as wide as its heading.
    for (int column = 0; const int width : kColumnWidths) {
        header->resizeSection(column, std::max(SideGrownWithText(m_table->fontMetrics(), width),
                                               header->sectionSizeHint(column)));
        ++column;
    }

    m_cueBanner->setAlignment(Qt::AlignCenter);
    m_cueBanner->setWordWrap(true);
    m_cueBanner->setForegroundRole(QPalette::PlaceholderText);
    (new QVBoxLayout(m_table->viewport()))->addWidget(m_cueBanner);

    // The model doesn't override sort(), so this connection is what sorts the list. The query is
    // passed along because DisplayRecordSet would otherwise replace it with an empty one; the
    // selection goes to the first row.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this] { RunGuarded([this] { DisplayRecordSet(recordSet(), m_query); }); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RunGuarded([this] { onSelectionChanged(); }); });
}

// Return in the search field searches, where it would press the dialog's default button. Find searches only
// while the field can be typed in.
bool RecordListPane::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        m_find->setEnabled(m_searchField->isEnabled());
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // An empty field is sent too; whoever receives the request decides what that means.
    emit searchRequested(m_searchField->text().toStdWString());
    return true;
}

// The set is sorted before the model gets it, as the model keeps rows that it has read by their
// number. `query` may be m_query itself, as it is after a click on a heading.
void RecordListPane::DisplayRecordSet(CBasePtr<WT::IRecordSet> records, const std::wstring& query, int row)
{
    const QHeaderView* const header = m_table->horizontalHeader();
    if (records)
        records->Sort(header->sortIndicatorSection(), header->sortIndicatorOrder() == Qt::AscendingOrder);
    m_query = query;
    m_model->show(std::move(records));

    const int count = m_model->rowCount();
    m_recordCount->setText(
        qLocalString(count == 1 ? "SearchWindowItemCountFormatSingular" : "SearchWindowItemCountFormatPural",
                     countText(count)));
    updateCueBannerStatus();
    // No row gets selected here, so the status line and the dialog are told directly. Returning
    // also keeps an upper bound of -1 from std::clamp, which needs bounds in order.
    if (count == 0)
        return onSelectionChanged();
    // In a list of 5 rows, row 7 becomes 4 and row -1 becomes 0.
    const QModelIndex current = m_model->index(std::clamp(row, 0, count - 1), 0);
    m_table->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    m_table->scrollTo(current);
}

CBasePtr<WT::IRecordSet> RecordListPane::recordSet() const
{
    return m_model->records();
}

// Reads the model and m_query, so both must be up to date. Without a set, an enabled field gives
// the prompt to search. An empty set for "smith" gives the message that names "smith", and an
// empty set without a query leaves the banner hidden.
void RecordListPane::updateCueBannerStatus()
{
    std::wstring text;
    // A list that nothing fills yet asks for a search, unless it can't be searched either, as that of no
    // category.
    if (!recordSet() && m_searchField->isEnabled())
        text = LoadString(Text::NoSearchYet);
    else if (m_model->rowCount() == 0 && !m_query.empty())
        text = LoadString(Text::NothingFound, m_query);
    m_cueBanner->setText(ToQString(text));
    m_cueBanner->setVisible(!text.empty());
}

// Adds up ranges without reading a record: rows 2 to 5 and row 9 give 4 + 1 = 5. This holds as
// long as ranges cover whole rows, so that no row is in two of them.
int RecordListPane::selectedCount() const
{
    int count = 0;
    for (const QItemSelectionRange& range : m_table->selectionModel()->selection())
        count += range.height();
    return count;
}

std::vector<WT::RecordID> RecordListPane::selectedRecords(int most) const
{
    QItemSelection ranges = m_table->selectionModel()->selection();
    // Ranges stand in the order in which they were selected. If row 9 was picked before rows 2 to
    // 5, sorting still puts 2 first, and a limit of 3 yields rows 2, 3 and 4.
    std::ranges::sort(ranges, {}, &QItemSelectionRange::top);
    std::vector<WT::RecordID> ids;
    for (const QItemSelectionRange& range : std::as_const(ranges)) {
        // The limit is checked before each row because GetCachedRow may have to wait for the
        // server.
        for (int row = range.top(); row <= range.bottom() && std::ssize(ids) < most; ++row)
            ids.push_back(m_model->GetCachedRow(row).Id);
    }
    return ids;
}

std::optional<WT::RecordID> RecordListPane::selectedRecord() const
{
    // The count is checked first, so that no row is read for a selection of none or several.
    return selectedCount() == 1 ? std::optional(selectedRecords(1).at(0)) : std::nullopt;
}

void RecordListPane::onSelectionChanged()
{
    const CBasePtr<WT::IRecordSet> records = recordSet();
    const std::optional<WT::RecordID> id = selectedRecord();
    // The set is used only with an id, and an id implies a selected row and thus a set. Without
    // one, `records` may be null.
    m_library->setText(qLocalString("SearchWindowDatabaseFormat", id ? records->GetDatabase(*id) : L""));
    emit selectionChanged();
}

// Looks in the column that the list is sorted by, so typing follows the order on screen. When
// nothing is found the row is negative and the selection stays as it is.
void RecordListPane::selectByTyping(const QString& text)
{
    const CBasePtr<WT::IRecordSet> records = recordSet();
    if (!records)
        return;
    if (const int row =
            records->Find(0, m_table->horizontalHeader()->sortIndicatorSection(), text.toStdWString());
        row >= 0)
        m_table->setCurrentIndex(m_model->index(row, 0));
}
