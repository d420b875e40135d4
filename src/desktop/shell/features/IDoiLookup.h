#pragma once

#include <span>
#include <string>

class ILibraryWindow;

namespace OVServices {
class IProgress;
}

// Describes an imported PDF from online databases. Whoever can reach them offers this through
// Providers::application(); without it a PDF that matches no reference gets one that is named after its file.
class IDoiLookup {
public:
    // Tries each source with each DOI, and answers the record XML of the first search that finds exactly one
    // record; empty when none does. It stores nothing and reports no failure.
    virtual std::string findRecord(ILibraryWindow& library, std::span<const std::string> dois,
                                   OVServices::IProgress* progress) = 0;

protected:
    ~IDoiLookup() = default;
};
