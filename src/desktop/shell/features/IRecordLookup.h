#pragma once

#include "services/Status.h"

#include <string>
#include <utility>
#include <vector>

class ILibraryWindow;

namespace OVServices {
class IProgress;
}

// Finds one reference in an online database. Whoever can reach them offers this through
// Providers::application().
class IRecordLookup {
public:
    // A search of one connection file, by the Use attributes of its search fields and the texts to find.
    struct Search {
        std::wstring connection;
        std::vector<std::pair<std::string, std::wstring>> terms;
    };

    // `recordXml` stays empty unless exactly one record is found. NotFound when there is no such connection,
    // or it lacks one of the tags. It may ask for a login, but stores nothing and reports no failure.
    virtual Status findOne(ILibraryWindow& library, const Search& search, OVServices::IProgress* progress,
                           std::string& recordXml) = 0;

protected:
    ~IRecordLookup() = default;
};
