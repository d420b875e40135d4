/*
 * Ties a grid of SearchTermView rows, two check boxes and an Options menu to one SearchSpec.
 * pushSpec stores the spec and the source's vocabulary and fills the controls; searchSpec goes the
 * other way, laying what the controls show over the stored spec. The menu's load commands start
 * from searchSpec and return through pushSpec, so they need a source that an earlier pushSpec has
 * set.
 */
#include "desktop/search/rows/SearchTableBaseController.h"

#include "desktop/search/ISearchSource.h"
#include "desktop/search/rows/OSearchCriteriaGrid.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>
#include <QStyleOptionButton>

namespace {

constexpr Command kSaveSearch{"search.save", "&Save Search...", "", "document-save"};
constexpr Command kLoadSearch{"search.load", "&Open Search...", "", "document-open"};
constexpr Command kSetDefault{"search.setDefault", "Set as &Default"};
constexpr Command kRestoreDefault{"search.restoreDefault", "&Restore Default"};
constexpr Command kInsertReturn{"search.insertReturn", "Insert &Carriage Return"};
constexpr Command kInsertTab{"search.insertTab", "Insert &Tab"};

// Shows the arrow of a button with a menu, though the menu is made only when it is clicked.
class MenuButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // With room for the arrow, which Qt leaves out for a button without a menu of its own.
    QSize sizeHint() const override
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        return QPushButton::sizeHint() +
               QSize(style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this), 0);
    }

protected:
    // No QMenu is set on the button, so a click still arrives as clicked, which opens the menu.
    void initStyleOption(QStyleOptionButton* option) const override
    {
        QPushButton::initStyleOption(option);
        option->features |= QStyleOptionButton::HasMenu;
    }
};

} // namespace

// The order of the members matters: the grid makes its first rows while it is constructed, and
// makeRow hands them m_vocabulary, which must exist by then. Until pushSpec it offers no fields.
SearchTableBaseController::SearchTableBaseController()
    : m_vocabulary{{}, CGlobalSearchSettings::GetSearchOperations},
      m_optionsMenu{kSaveSearch,     kLoadSearch, "-",           kSetDefault,
                    kRestoreDefault, "-",         kInsertReturn, kInsertTab},
      m_grid(new OSearchCriteriaGrid(CGlobalSearchSettings::kMinTerms, CGlobalSearchSettings::kMaxTerms,
                                     [this] { return makeRow(); })),
      m_matchCase(new QCheckBox(qLocalString("Match Case"))),
      m_matchWords(new QCheckBox(qLocalString("Match Words"))),
      m_options(new MenuButton(qLocalString("Options"))),
      m_footer(new QHBoxLayout)
{
    // In a dialog, Return could otherwise press this button.
    m_options->setAutoDefault(false);
    // A click leaves the focus in the text into which the menu inserts.
    m_options->setFocusPolicy(Qt::TabFocus);
    m_footer->addWidget(m_matchCase);
    m_footer->addWidget(m_matchWords);
    m_footer->addStretch();
    m_footer->addWidget(m_options);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_footer);

    connect(m_grid, &OSearchCriteriaGrid::changed, this, &SearchTableBaseController::changed);
    // clicked, unlike toggled, stays silent on setChecked, so pushSpec can set the boxes and emit
    // changed once itself.
    for (QCheckBox* box : {m_matchCase, m_matchWords})
        connect(box, &QCheckBox::clicked, this, &SearchTableBaseController::changed);
    connect(m_options, &QPushButton::clicked, this, &SearchTableBaseController::showOptions);
    handleCommands();
}

void SearchTableBaseController::pushSpec(ISearchSource& source, const SearchSpec& spec)
{
    m_source = &source;
    m_spec = spec;
    const SearchScope scope = ScopeOf(spec);
    m_vocabulary = {source.GetFieldLists(scope),
                    std::bind_front(&ISearchSource::GetSearchOperations, &source, scope)};

    // The vocabulary has to be replaced before this: new rows read it as they are made, and the
    // old ones hold a reference to it and read it again in setTerm.
    m_grid->setRowCount(static_cast<int>(m_spec.terms.size()));
    // There are never fewer rows than terms, so this drops none and only adds default terms up to
    // the minimum. With no terms and a minimum of three rows it adds three, and the loop below has
    // a term for each row.
    m_spec.terms.resize(m_grid->GetRowCount());
    auto term = m_spec.terms.begin();
    for (SearchTermView* row : m_grid->rows<SearchTermView>())
        row->setTerm(*term++);

    m_matchCase->setChecked(m_spec.matchCase);
    m_matchWords->setChecked(m_spec.matchWholeWords);
    // A disabled box keeps its check, and searchSpec still reports it.
    for (QCheckBox* box : {m_matchCase, m_matchWords})
        box->setEnabled(source.SearchesLocally(scope));
    emit changed();
}

SearchSpec SearchTableBaseController::searchSpec() const
{
    SearchSpec spec = m_spec;
    spec.terms.clear();
    for (const SearchTermView* row : m_grid->rows<SearchTermView>())
        spec.terms.push_back(row->getTerm());
    // The first term has nothing before it to join, whatever its row reports. This relies on the
    // grid keeping at least one row.
    spec.terms.front().joint = SearchOp::Omit;
    spec.terms.front().jointText = Common::CSearchOps::get_string(SearchOp::Omit);
    spec.matchCase = m_matchCase->isChecked();
    spec.matchWholeWords = m_matchWords->isChecked();
    return spec;
}

void SearchTableBaseController::setControlAbove(QWidget* control)
{
    m_grid->setControlAbove(control);
}

void SearchTableBaseController::selectFirstRow()
{
    m_grid->rows<SearchTermView>().front()->setFocus(Qt::ShortcutFocusReason);
}

SearchTermView* SearchTableBaseController::makeRow()
{
    auto* row = new SearchTermView(m_vocabulary);
    // Only the text entry asks for jumps, but a jump may land on a row that shows a date or stars.
    connect(&row->textView(), &FieldPlayingTV::jumpRequested, this,
            [this, row](FieldPlayingTV::Jump where) { jump(row, where); });
    return row;
}

void SearchTableBaseController::handleCommands()
{
    CommandTarget& target = CommandTarget::of(this);
    target.handle(kSaveSearch, [this] { CGlobalSearchSettings::SaveSearchCriteria(searchSpec(), window()); });
    target.handle(kLoadSearch, [this] { loadQuery(); });
    target.handle(kSetDefault, [this] { CGlobalSearchSettings::SaveDefaults(searchSpec(), window()); });
    target.handle(kRestoreDefault, [this] { loadDefaults(); });
    // Since the keys themselves type nothing in a row, these commands are the way to put a line
    // break or a tab into its text. The insertion doesn't check focusedText() and relies on the
    // condition given beside it.
    for (const auto& [command, text] : {std::pair{&kInsertReturn, "\n"}, {&kInsertTab, "\t"}}) {
        target.handle(
            *command, [this, text] { focusedText()->insertPlainText(text); },
            [this] { return focusedText() != nullptr; });
    }
}

void SearchTableBaseController::showOptions()
{
    ShowContextMenu(this, m_optionsMenu, m_options->mapToGlobal(m_options->rect().bottomLeft()));
}

void SearchTableBaseController::loadQuery()
{
    // The loader works on a copy, so when it returns false the rows stay as they are.
    if (SearchSpec spec = searchSpec(); CGlobalSearchSettings::LoadSearchCriteria(spec, window()))
        showLoaded(std::move(spec));
}

void SearchTableBaseController::loadDefaults()
{
    SearchSpec spec = searchSpec();
    CGlobalSearchSettings::LoadDefaults(spec);
    showLoaded(std::move(spec));
}

void SearchTableBaseController::showLoaded(SearchSpec spec)
{
    // The scope comes first, because pushSpec picks the fields and comparisons by the scope it
    // finds in the spec.
    SetScope(spec, SearchScope::Whole);
    m_source->ConvertSearchSpec(spec);
    pushSpec(*m_source, spec);
}

void SearchTableBaseController::jump(const SearchTermView* from, FieldPlayingTV::Jump jump)
{
    const auto rows = m_grid->rows<SearchTermView>();
    std::size_t index = std::ranges::find(rows, from) - rows.begin();
    switch (jump) {
    case FieldPlayingTV::Jump::First: index = 0; break;
    // Adding size - 1 steps back without going below zero in an unsigned index. Of 4 rows, row 0
    // gives 3 % 4, the last, and row 2 gives 5 % 4, row 1. Next wraps the same way: 4 % 4 is row
    // 0.
    case FieldPlayingTV::Jump::Previous: index += rows.size() - 1; break;
    case FieldPlayingTV::Jump::Next: ++index; break;
    case FieldPlayingTV::Jump::Last: index = rows.size() - 1; break;
    }
    SearchTermView* row = rows[index % rows.size()];
    row->setFocus(Qt::ShortcutFocusReason);
    m_grid->ensureWidgetVisible(row, 0, 0);
}

FieldPlayingTV* SearchTableBaseController::focusedText() const
{
    // Null also when another kind of widget has the focus, as the cast then fails.
    return qobject_cast<FieldPlayingTV*>(window()->focusWidget());
}
