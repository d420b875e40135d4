#pragma once

#include "desktop/shell/features/IDoiLookup.h"
#include "desktop/shell/features/IRecordLookup.h"

#include <QDeadlineTimer>
#include <QObject>

#include <map>

class COnlineSearchMgr;

// Looks DOIs up in PubMed and then at Crossref, and any search up where it is asked.
class DoiLookup : public QObject, public IDoiLookup, public IRecordLookup {
public:
    explicit DoiLookup(COnlineSearchMgr& manager) : m_manager(manager) {}

    std::string findRecord(ILibraryWindow& library, std::span<const std::string> dois,
                           OVServices::IProgress* progress) override;
    Status findOne(ILibraryWindow& library, const Search& search, OVServices::IProgress* progress,
                   std::string& recordXml) override;

private:
    COnlineSearchMgr& m_manager;
    // Sources that have not answered in time, so that a folder of PDFs doesn't wait for them at each file.
    std::map<std::wstring, QDeadlineTimer> m_skippedUntil;
};
