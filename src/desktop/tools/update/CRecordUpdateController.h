#pragma once

#include "desktop/shell/features/IRecordLookup.h"
#include "desktop/shell/features/IRecordUpdates.h"
#include "foundation/files/CTemporaryFolder.h"
#include "foundation/record/QMRecord.h"
#include "services/IDatabase.h"

#include <QObject>

#include <functional>

class ILibraryWindow;
class QMProgressWindowController;

// What the user makes of one offered update.
enum class UpdateChoice { Skip = 1, Saved = 3, Cancel = 4, UpdateAll = 7, UpdateEmpty = 8 };

// An online reference beside the library's, as the review shows them.
struct OfferedUpdate {
    RecordId online, library;
    std::vector<Field> differences; // Where the online reference has other text, in the Generic order.
    int current = 1, total = 1;
};

// Looks each chosen reference up online, in PubMed by its PubMed id, by its DOI and by its first author,
// year and title, then in Cixplore and at Crossref, and offers the fields that the one reference found has
// otherwise. Online references go into a temporary library of the controller's own; only the fields that
// the user takes reach the user's library.
class CRecordUpdateController : public QObject, public IRecordUpdates {
public:
    using AskUpdate = std::function<UpdateChoice(const OfferedUpdate&)>;

    CRecordUpdateController(ILibraryWindow& library, AskUpdate ask);
    ~CRecordUpdateController() override;

    // For the references selected in the library window.
    bool isEnabled() const;
    void findUpdates();
    bool canFindUpdates() const override;
    void findUpdates(const OVServices::IRecordList& records) override;
    // Reports at the end, unless cancelled.
    void updateRecords(const OVServices::IRecordList& records);

    // How many sources a reference may be looked up in.
    static constexpr int kSources = 5;

    // The sources in the order in which they are asked, with the fields whose texts they are given.
    static std::vector<std::pair<IRecordLookup::Search, std::vector<Field>>>
    SourcesFor(const QMRecord& record);

private:
    enum class Outcome { NothingFound, Failed, Offered, Cancelled };

    Outcome updateRecord(const RecordId& id, int current, int total, QMProgressWindowController& progress);
    std::optional<RecordId> importOnline(const std::string& recordXml);
    bool merge(const OfferedUpdate& offer, bool all) const;

    ILibraryWindow& m_library;
    AskUpdate m_ask;
    std::optional<UpdateChoice> m_everyRemaining; // Update All or Update Empty for the rest of the run.
    CTemporaryFolder m_folder;
    CBasePtr<OVServices::IDatabase> m_online;
};

// The text of a field as it is searched: from "10." on in a DOI, after the first colon in a PubMed id, and
// the surname of the first author.
std::wstring SearchTextOf(const QMRecord& record, Field field);
