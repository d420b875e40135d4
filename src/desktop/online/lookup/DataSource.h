#pragma once

#include "services/IProgress.h"
#include "services/Status.h"

#include <string>
#include <vector>

class COnlineSearchMgr;
class ILibraryWindow;

// A question to an online database that only one record can answer.
struct data_source {
    struct search_pair {
        std::string tag; // The Use attribute of one of the connection's search fields.
        std::wstring value;
    };

    std::wstring name; // Of the connection file.
    std::vector<search_pair> pairs;
};

// `recordXml` stays empty unless exactly one record is found. NotFound when there is no such connection, or
// it lacks one of the tags. It may ask for a login, but stores nothing and reports no failure.
Status search_data_source(const data_source& source, ILibraryWindow& library, COnlineSearchMgr& manager,
                          OVServices::IProgress* progress, std::string& recordXml);
