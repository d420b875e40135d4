#pragma once

#include "services/IProgress.h"
#include "services/Status.h"

#include <string>
#include <vector>

class COnlineSearchMgr;
class ILibraryWindow;

// A question to an online database that only one record can answer.
struct DataSource {
    struct SearchPair {
        std::string tag; // The Use attribute of one of the connection's search fields.
        std::wstring value;
    };

    std::wstring name; // Of the connection file.
    std::vector<SearchPair> pairs;
};

// `recordXml` stays empty unless exactly one record is found. NotFound when there is no such connection, or
// it lacks one of the tags. It may ask for a login, but stores nothing and reports no failure.
Status searchDataSource(const DataSource& source, ILibraryWindow& library, COnlineSearchMgr& manager,
                        OVServices::IProgress* progress, std::string& recordXml);
