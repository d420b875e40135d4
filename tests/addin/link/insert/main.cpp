#include "addin/link/InkwAEHandler.h"
#include "addin/link/WTServer.h"
#include "foundation/text/Utf8.h"
#include "platform/events/EventEndpoint.h"

#include <QApplication>

#include <csignal>
#include <iostream>

// A word processor that has stopped when the application's Insert Selected Citations comes: it stops itself
// as soon as it listens. Once it goes on, it says whose references the command inserts, and ends.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const CBasePtr<WT::IServer> server = CreateServer_QM();
    InkwAEHandler::sharedInstance().registerHandlers({
        .activateWord = [] {},
        .isCommandRunning = [] { return false; },
        .insertSelectedCitations =
            [&](const std::wstring& chosen) {
                for (const WT::Citation& citation : server->GetSelectedRefs(chosen))
                    std::cout << Common::ToUTF8(citation.Author) << std::endl;
                application.quit();
            },
    });
    if (!Platform::EventEndpoint::shared().listen(Platform::kWordProcessorProgram))
        return 1;
    std::raise(SIGSTOP);
    return application.exec();
}
