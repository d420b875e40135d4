#pragma once

#include "addin/dialogs/search/CSearchDlg.h"
#include "citation/CitationFormat.h"

class RecordPreview;

// Find Citations: the user picks the records to cite, and how their citations are to be shown.
class CCitationSearchDlg : public CSearchDlg {
public:
    // The group that the citations are for may hold some already.
    explicit CCitationSearchDlg(int citationsInGroup);

    // After Ok, in the order of the list.
    const std::vector<WT::Citation>& citations() const { return m_citations; }

protected:
    CCitationSearchDlg(const Traits& traits, int citationsInGroup);

    // With the desktop application active, the groups shared with the user's online account can be searched.
    void addSearchType();

private:
    CCitationSearchDlg(const Traits& traits, int citationsInGroup, RecordPreview* preview);

    void addInsertVariants();
    CBasePtr<WT::IRecordSet> searchRecords(const WT::SearchSpec& spec, WT::IMDLSink* sink) override;
    bool searchesOnline() const override { return m_searchSharedGroups || CSearchDlg::searchesOnline(); }
    void resultShown() override { m_lastSearchShared = m_searchSharedGroups; }
    void showDetail(WT::IRecordSet* records, std::optional<WT::RecordID> id) override;
    bool SaveDialogData() override;

    RecordPreview* m_preview;
    int m_citationsInGroup;
    std::vector<WT::Citation> m_citations;
    CitationFormat m_format = CitationFormat::Default;
    bool m_searchSharedGroups = false;
    bool m_lastSearchShared = false; // Of the result shown.
};

// Whether a group of that many citations has room for another. If not, the user is told, with the advice
// that fits where the user cites.
bool PreflightMaxCitationsInGroup(int citationsInGroup, std::string_view advice);
// Asks whether to insert only as many of the selected references as there is room for.
bool ConfirmFewerCitations(int room);
