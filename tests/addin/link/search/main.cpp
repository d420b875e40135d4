#include "addin/link/CAEDispatchDriver.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/link/WTServer.h"

#include <QApplication>

#include <csignal>
#include <iostream>

namespace {

// A document whose program stops as it is asked for its citations, as a word processor that hangs.
class StoppingDocument final : public CBaseObject<WT::IMDLSink> {
public:
    std::wstring GetDocName() override { return L"paper.docx"; }
    int GetDocID() override { return 1; }
    std::vector<WT::Citation> GetCitations() override
    {
        std::raise(SIGSTOP);
        return {};
    }
};

} // namespace

// Searches the running application for the word "Smith" as the add-in does, from a document that stops this
// program when the application reads it. Says how the search ended, and then whether the application still
// answers.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InkwAEHandler::sharedInstance().registerHandlers({});
    const auto document = CreateInstance<StoppingDocument>();
    const CBasePtr<WT::IServer> server = CreateServer_QM();
    try {
        const CBasePtr<WT::IRecordSet> found = server->SearchLibrary({.Query = L"Smith"}, document.get());
        std::cout << "found " << (found ? found->GetCount() : 0) << std::endl;
    } catch (const COleDispatchException& failure) {
        std::cout << "failed: " << failure.what() << std::endl;
    }
    std::cout << "then " << (server->CanService() ? "answered" : "was busy") << std::endl;
    return 0;
}
