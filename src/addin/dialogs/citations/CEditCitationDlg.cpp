/*
 * Runs the dialog that reorders, inserts, replaces, removes and edits the citations in
 * m_citations, a list that the caller owns and the outline reads too. A citation is known by its
 * index there, so a command changes the list and then calls RefreshList(), which rebuilds the rows
 * and selects an index. The outline reports that selection, and onSelectionChanged() sets the
 * buttons, selects the field in the document and loads the editor. What is typed there goes
 * straight back into the entry. The tools work on the document, so runTool() writes the edits to
 * it first.
 */
#include "addin/dialogs/citations/CEditCitationDlg.h"

#include "addin/dialogs/citations/CitationEditor.h"
#include "addin/dialogs/citations/CitationOutline.h"
#include "addin/dialogs/search/CCitationSearchDlg.h"
#include "addin/document/WordApp.h"
#include "widgets/Icons.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

constexpr int kHelpId = 5026;
constexpr QSize kFirstSize(760, 620);

std::wstring counted(int count, const char* singular, const char* plural)
{
    return wLocalString(count == 1 ? singular : plural, count);
}

QPushButton* menuButton(std::string_view title, QMenu* menu)
{
    auto* const button = new QPushButton(qLocalString(title));
    // A push button in a dialog is an auto default one, and Enter could then open this menu
    // instead of pressing the dialog's own default button.
    button->setAutoDefault(false);
    button->setMenu(menu);
    return button;
}

} // namespace

CEditCitationDlg::CEditCitationDlg(EditedCitations& citations, CEditCitationsToolsCallback tools)
    : CModalDialog("%@ Edit & Manage Citations", kHelpId),
      m_citations(citations),
      m_tools(std::move(tools)),
      m_outline(new CitationOutline(citations)),
      m_editor(new CitationEditor),
      m_upButton(makeButton("Move &Up", [this] { move(-1); })),
      m_downButton(makeButton("Move &Down", [this] { move(1); })),
      m_status(new QLabel)
{
    m_upButton->setIcon(LoadIcon("go-up"));
    m_downButton->setIcon(LoadIcon("go-down"));
    // Made here and not in the initialiser list: makeRowMenu() fills m_referenceActions, which is
    // declared after m_rowButton and would not be constructed yet.
    m_rowButton = menuButton("&Edit Reference", makeRowMenu());

    content()->addWidget(m_outline, 1);
    auto* const row = new QHBoxLayout;
    content()->addLayout(row);
    row->addWidget(m_upButton);
    row->addWidget(m_downButton);
    row->addWidget(m_rowButton);
    row->addStretch();
    content()->addWidget(m_editor);
    content()->addWidget(m_status);
    buttons()->addButton(menuButton("&Tools", makeToolsMenu()), QDialogButtonBox::ResetRole);
    autosaveFrame("ManageCitationsWindowFrame", kFirstSize);
    autosaveColumns("ManageCitationsColumns", m_outline->header());

    connect(m_outline, &QTreeWidget::itemSelectionChanged, this, guarded([this] { onSelectionChanged(); }));
    // Only the row's text is renewed. RefreshList() would load the editor again while the user is
    // typing in it.
    connect(m_editor, &CitationEditor::edited, this, [this](const WT::Citation& citation) {
        m_citations.citation(selected()) = citation;
        m_outline->refreshDisplayText(selected());
    });
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outline, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        if (m_outline->GetCitationID(m_outline->itemAt(at)) != CitationOutline::kNone)
            m_rowButton->menu()->popup(m_outline->viewport()->mapToGlobal(at));
    });
}

QMenu* CEditCitationDlg::makeRowMenu()
{
    auto* const menu = new QMenu(this);
    const auto add = [&](const char* title, std::function<void()> action) {
        return menu->addAction(qLocalString(title), this, guarded(std::move(action)));
    };
    m_referenceActions = {
        add("Edit &Library Reference",
            [this] { m_tools.editLibraryReferences({m_citations[selected()].citation}); }),
        add("&Insert Citation…", [this] { OnInsertCitation(); }),
        add("&Update from My Library…", [this] { OnUpdateReference(); }),
    };
    // Kept out of m_referenceActions, as a note can be removed too.
    add("&Remove Citation", [this] { OnRemoveCitation(); });
    return menu;
}

QMenu* CEditCitationDlg::makeToolsMenu()
{
    auto* const menu = new QMenu(this);
    const auto add = [&](const char* title, const std::function<void()>& tool) {
        menu->addAction(qLocalString(title), this, [this, tool] { runTool(tool); });
    };
    add("&Update Citations and Bibliography", m_tools.reformat);
    add("&Configure Bibliography…", m_tools.formatBibliography);
    add("&Export Embedded Library…", m_tools.exportLibrary);
    return menu;
}

void CEditCitationDlg::LoadDialogData()
{
    RefreshList(m_citations.entryAtSelection());
    m_outline->setFocus();
}

int CEditCitationDlg::selected() const
{
    return m_outline->GetSelectedCitationID();
}

void CEditCitationDlg::RefreshDlg()
{
    // A search is for an entry of the list as it is.
    if (m_isSearching || !m_citations.isOutdated())
        return;
    // The outline still has its old rows after this, so selected() gives the old position. That
    // position is selected again, or the last one if the list got shorter.
    m_citations.reread();
    RefreshList(selected());
}

void CEditCitationDlg::RefreshList(int selected)
{
    m_outline->RefreshList(selected);
    const EditedCitations::Totals totals = m_citations.totals();
    m_status->setText(qLocalString("Totals: %@, %@, %@",
                                   counted(totals.groups, "%zu Citation Group", "%zu Citation Groups"),
                                   counted(totals.citations, "%zu Citation", "%zu Citations"),
                                   counted(totals.references, "%zu Reference", "%zu References")));
}

void CEditCitationDlg::onSelectionChanged()
{
    const int index = selected();
    const EditedCitation* const entry = index == CitationOutline::kNone ? nullptr : &m_citations[index];
    m_upButton->setEnabled(neighbour(-1).has_value());
    m_downButton->setEnabled(neighbour(1).has_value());
    m_rowButton->setEnabled(entry);
    for (QAction* action : std::as_const(m_referenceActions))
        action->setEnabled(entry && !entry->isNote());
    // The field may have gone from the document since the list was read; then the document's
    // selection is left as it is.
    if (entry && gWordApp->IsObjectValid(m_citations.fieldOf(index)->GetField()))
        m_citations.fieldOf(index)->Select();
    m_editor->display(entry ? &entry->citation : nullptr);
}

// A citation moves only within its group, and only in the outline, where the rows follow the list.
// In descending order up means a higher index: with entries 3, 4 and 5 in a group, up from 4 is 3
// when ascending and 5 when descending, and from 5 there is then nothing further up.
std::optional<int> CEditCitationDlg::neighbour(int rows) const
{
    const int index = selected();
    if (index == CitationOutline::kNone || !m_outline->isOutlined())
        return std::nullopt;
    const int step = m_outline->isSortedAscending() ? rows : -rows;
    if (step < 0 ? m_citations.IsFirstInGroup(index) : m_citations.IsLastInGroup(index))
        return std::nullopt;
    return index + step;
}

void CEditCitationDlg::move(int rows)
{
    // value() throws without a neighbour, which is why onSelectionChanged() disables the buttons
    // in that case. The swap takes the lower index of the two: moving 5 up to 4 swaps 4 with its
    // next. Selecting the other index follows the moved citation.
    const int other = neighbour(rows).value();
    m_citations.swapWithNext(std::min(selected(), other));
    RefreshList(other);
}

void CEditCitationDlg::OnInsertCitation()
{
    const int index = selected();
    if (!PreflightMaxCitationsInGroup(m_citations.CountInGroup(index),
                                      "Remove one of its citations to make room for another."))
        return;
    const std::vector<WT::Citation> found = FindCitations({}, m_citations.CountInGroup(index));
    m_citations.insertAfter(index, found);
    // Selects the last citation inserted: two after index 4 give 6. A cancelled search returns
    // none, and 4 stays selected.
    RefreshList(index + static_cast<int>(found.size()));
}

void CEditCitationDlg::OnUpdateReference()
{
    const int index = selected();
    const WT::Citation& old = m_citations[index].citation;
    // The citation to be replaced gives up its own place, so the group is counted without it.
    const std::vector<WT::Citation> found =
        FindCitations(old.Author + L" " + old.Year, m_citations.CountInGroup(index) - 1);
    // An empty result, as after a cancel, keeps the old reference.
    if (found.empty())
        return;
    m_citations.replace(index, found);
    RefreshList(index);
}

void CEditCitationDlg::OnRemoveCitation()
{
    const int index = selected();
    m_citations.remove(index);
    // The next citation has moved into this index. If there is none, the outline selects the new
    // last one.
    RefreshList(index);
}

std::vector<WT::Citation> CEditCitationDlg::FindCitations(const std::wstring& query, int citationsInGroup)
{
    // RefreshDlg() may be called while the search is open. The flag holds it off, so that the
    // caller's index still means the same entry when the results come, and the rollback resets it
    // even if the dialog throws.
    const QScopedValueRollback searching(m_isSearching, true);
    CCitationSearchDlg dialog(citationsInGroup);
    dialog.setQuery(query);
    return dialog.DoModal() == DialogResult::Ok ? dialog.citations() : std::vector<WT::Citation>();
}

void CEditCitationDlg::runTool(const std::function<void()>& tool)
{
    RunGuarded([&] {
        // If writing the edits throws, the tool isn't run. The |= keeps the flag set once an
        // earlier tool has had edits written.
        m_hasAppliedEdits |= m_citations.ApplyEditCitations();
        RefreshDlg();
        tool();
    });
    // Stands outside the first block, where a tool that throws would skip it. The tool may have
    // changed the document, and the list has to follow.
    RunGuarded([this] { RefreshDlg(); });
}
