#pragma once

#include <string>
#include <vector>

class CInkwSoapProxy;

// The online library as the add-in sees it. All front objects share the one client of the process, which
// the first makes; failures throw CSoapException. Web pages open in the browser.
class CSoapServer {
public:
    CSoapServer();

    // Ends the client of the process; the next front object makes a new one.
    static void Terminate();

    // Sorted without regard to case; asked again once ten seconds have passed without a request, or for
    // another server or account.
    std::vector<std::string> GetOutputStyles();
    std::string FormatBibliography(const std::string& request);
    std::string SearchLibrary(const std::string& query);
    std::string SearchSharedGroups(const std::string& query);
    // How many records the library took.
    int ImportEmbeddedLibrary(const std::string& records);
    void DisplayHomePage();
    void DisplayHelpTopic(int topic);
    void EditReference(const std::string& recordNumber);
    // The server setting, and the user of the last session check.
    static void GetConnectionInfo(std::string& server, std::string& user);

private:
    CInkwSoapProxy& proxy() const;
};
