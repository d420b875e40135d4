#pragma once

#include "addin/dialogs/CModalDialog.h"
#include "addin/dialogs/records/RecordListPane.h"
#include "addin/prefs/CRecentStringList.h"
#include "citation/IServer.h"

// What the dialogs share in which the user searches the open libraries and picks records. The result follows
// the desktop application: a changed library is searched again, and the list empties when it quits.
class CSearchDlg : public CModalDialog {
public:
    // Searched for when the dialog opens. Without one, the most recent search is.
    void setQuery(std::wstring query) { m_query = std::move(query); }

protected:
    struct Traits {
        const char* title;
        int helpId;
        const char* frameName;
        const char* columnsName;
        const char* recentSearches;
        WT::SearchTarget target;
    };

    CSearchDlg(const Traits& traits, QWidget* detail);

    // Fills the detail area, for the one selected record or for none.
    virtual void showDetail(WT::IRecordSet* records, std::optional<WT::RecordID> id) = 0;
    RecordListPane& pane() const { return *m_pane; }
    // The active server's library, unless a dialog searches elsewhere.
    virtual CBasePtr<WT::IRecordSet> searchRecords(const WT::SearchSpec& spec, WT::IMDLSink* sink);
    // Searches again for what the field holds.
    void searchAgain();
    // A search's result has taken the place of the one shown; one that found nothing for the user leaves it.
    virtual void resultShown() {}
    // Whether the search goes to the online library: the search of the last time is then shown from the
    // cache, and a change of the desktop application's libraries doesn't search again.
    virtual bool searchesOnline() const;

    // Reads something of each selected record, up to that many. One that can't be read is left out, unless
    // none can: that failure is thrown.
    template <class Value>
    std::vector<Value> readSelected(int most, Value (WT::IRecordSet::*read)(WT::RecordID)) const
    {
        const CBasePtr<WT::IRecordSet> records = m_pane->recordSet();
        const std::vector<WT::RecordID> ids = m_pane->selectedRecords(most);
        std::vector<Value> values;
        for (const WT::RecordID id : ids) {
            try {
                values.push_back((records.get()->*read)(id));
            } catch (const std::exception&) {
                if (values.empty() && id == ids.back())
                    throw;
            }
        }
        return values;
    }

private:
    enum class ReportNoMatch : bool { No, Yes };

    void LoadDialogData() override;
    void OnSearch(const std::wstring& query);
    void DoSearch(const std::wstring& query, ReportNoMatch reportNoMatch, bool fromCache = false);
    CBasePtr<WT::IRecordSet> search(const std::wstring& query, bool fromCache);
    void updateDialogControls();
    void showRecentSearches();
    void OnLibraryDidChange();

    WT::SearchTarget m_target;
    CBasePtr<WT::IServer> m_server;
    RecordListPane* m_pane;
    CRecentStringList m_recentSearches;
    std::wstring m_query; // That of the result shown.
};
