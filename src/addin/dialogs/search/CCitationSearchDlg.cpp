/*
 * Turns the selected records into citations with a chosen format, and lets the user search shared
 * groups in place of the library. The search type picks the source in searchRecords, and
 * resultShown notes which source the displayed rows came from. SaveDialogData then reads the
 * records, limited by the room left in the group, and marks each citation with the format and that
 * source. The two free functions put the questions and messages about a full group.
 */
#include "addin/dialogs/search/CCitationSearchDlg.h"

#include "addin/dialogs/records/RecordPreview.h"
#include "addin/document/ICitation.h"
#include "addin/online/QMWebServer.h"
#include "addin/prefs/QMPrefs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

enum class Text { TooManySelected = 22052, GroupIsFull = 22060 };

constexpr int kHelpId = 5009;

// Plain Insert uses CitationFormat::Default, which is why it isn't listed here.
constexpr std::pair<const char*, CitationFormat> kInsertVariants[] = {
    {"Display as: &Author (Year)", CitationFormat::AuthorYear},
    {"Exclude A&uthor", CitationFormat::ExcludeAuthor},
    {"Exclude &Year", CitationFormat::ExcludeYear},
    {"Show Only in &Bibliography", CitationFormat::Hidden},
};

} // namespace

CCitationSearchDlg::CCitationSearchDlg(int citationsInGroup)
    : CCitationSearchDlg({"%@ Find Citations", kHelpId, "FindCitationWindowFrame", "FindCitationColumns",
                          "Recent Searches", WT::SearchTarget::Citations},
                         citationsInGroup)
{
    addInsertVariants();
    addSearchType();
}

// Does nothing when the online library is the server. The choice is kept in the preferences, so
// the next dialog starts with it.
void CCitationSearchDlg::addSearchType()
{
    if (WT::IServer::CreateInstance == CreateServer_QMWeb)
        return;
    m_searchSharedGroups = SharedGroupsPrefs::bSearchSharedGroups;
    auto* const type = new QComboBox;
    type->addItems({qLocalString("Library"), qLocalString("Shared Groups")});
    // Chosen before the signal is connected, so that building the dialog neither writes the
    // preference nor searches.
    type->setCurrentIndex(m_searchSharedGroups ? 1 : 0);
    auto* const row = new QHBoxLayout;
    auto* const label = new QLabel(qLocalString("&Search in:"));
    label->setBuddy(type);
    row->addWidget(label);
    row->addWidget(type);
    row->addStretch();
    content()->insertLayout(0, row);
    // Tab comes to the pop-up just before the search field below it, not after everything else.
    QWidget* before = pane().searchField()->previousInFocusChain();
    // Walks back over widgets that Tab skips, such as labels, to the last one that it stops at.
    // The comparison with the field ends the walk if it comes full circle.
    while (before != pane().searchField() && !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    QWidget::setTabOrder(before, type);
    connect(type, &QComboBox::currentIndexChanged, this, guarded([this, type] {
                m_searchSharedGroups = type->currentIndex() == 1;
                SharedGroupsPrefs::bSearchSharedGroups = m_searchSharedGroups;
                searchAgain();
            }));
}

CBasePtr<WT::IRecordSet> CCitationSearchDlg::searchRecords(const WT::SearchSpec& spec, WT::IMDLSink* sink)
{
    return m_searchSharedGroups ? SearchOnlineSharedGroups(spec, sink)
                                : CSearchDlg::searchRecords(spec, sink);
}

CCitationSearchDlg::CCitationSearchDlg(const Traits& traits, int citationsInGroup)
    : CCitationSearchDlg(traits, citationsInGroup, new RecordPreview)
{
}

// The preview is made before the base class is built, since CSearchDlg needs it as its detail
// area; the other constructor exists to pass it to both.
CCitationSearchDlg::CCitationSearchDlg(const Traits& traits, int citationsInGroup, RecordPreview* preview)
    : CSearchDlg(traits, preview), m_preview(preview), m_citationsInGroup(citationsInGroup)
{
}

void CCitationSearchDlg::addInsertVariants()
{
    // The online library formats none of them.
    if (WT::IServer::CreateInstance == CreateServer_QMWeb)
        return;
    auto* const menu = new QMenu(this);
    for (const auto& [title, format] : kInsertVariants) {
        menu->addAction(qLocalString(title), this, [this, format] {
            // The format holds only while accept() runs and SaveDialogData reads it. If the dialog
            // then stays open, because the user declined to insert fewer, a later plain Insert
            // uses the default again.
            const QScopedValueRollback chosen(m_format, format);
            accept();
        });
    }
    QPushButton* const button =
        buttons()->addButton(qLocalString("Insert &As"), QDialogButtonBox::ActionRole);
    button->setAutoDefault(false);
    button->setMenu(menu);
    // Starts disabled because nothing is selected yet; from then on it follows the selection.
    button->setEnabled(false);
    connect(&pane(), &RecordListPane::selectionChanged, button,
            [this, button] { button->setEnabled(pane().selectedCount() > 0); });
}

void CCitationSearchDlg::showDetail(WT::IRecordSet* records, std::optional<WT::RecordID> id)
{
    // `records` may be null when there is no id. An empty list clears the preview.
    m_preview->display(id ? records->GetPreview(*id) : std::vector<CStyledString>());
}

bool CCitationSearchDlg::SaveDialogData()
{
    // Never negative, even if the group already holds more than the limit.
    const int room = std::max(WT::kMaxCitationsInGroup - m_citationsInGroup, 0);
    // With room for 3 and 5 selected, Yes goes on with the first 3 in list order, and No returns
    // false with m_citations unchanged.
    if (pane().selectedCount() > room && !ConfirmFewerCitations(room))
        return false;

    m_citations = readSelected(room, &WT::IRecordSet::GetCitation);
    for (WT::Citation& citation : m_citations) {
        SetFormat(citation, m_format);
        // Taken from the result shown and not from the pop-up: after a switch whose search failed,
        // the rows on screen can still be those of the other source.
        citation.SharedGroups = m_lastSearchShared;
    }
    return true;
}

// A group that is exactly at the limit counts as full. One below it passes without a message, even
// though the user may later select more than fits.
bool PreflightMaxCitationsInGroup(int citationsInGroup, std::string_view advice)
{
    if (citationsInGroup < WT::kMaxCitationsInGroup)
        return true;
    InkMessageBox(LoadString(Text::GroupIsFull, WT::kMaxCitationsInGroup) + L"\r\r" + wLocalString(advice));
    return false;
}

bool ConfirmFewerCitations(int room)
{
    return InkMessageBox(LoadString(Text::TooManySelected, WT::kMaxCitationsInGroup, room),
                         MessageButtons::YesNo) == DialogResult::Yes;
}
