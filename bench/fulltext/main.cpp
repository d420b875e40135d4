// Find Full Text for 250 references against the publisher, DOI resolver and PDF host on this machine, which
// answer on a thread of their own, with the rules' pauses between requests to a domain set to zero: each
// reference a DOI, a landing page and its PDF. Figures: the time until all are attached, and the longest
// time meanwhile for which the window could not have answered the user.

#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/idle/CIdleTaskManager.h"
#include "desktop/shell/library/ImportMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "support/Bench.h"
#include "support/fulltext/FullTextWeb.h"
#include "widgets/Look.h"
#include "widgets/commands/CommandRouter.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <future>

namespace {

constexpr int kReferences = 250;

// The web, served on a thread of its own, so that its work is not counted as the window's.
class WebThread {
public:
    WebThread()
    {
        std::promise<void> ready;
        m_thread.reset(QThread::create([this, &ready] {
            FullTextWeb web;
            web.install();
            QEventLoop loop;
            m_loop = &loop;
            ready.set_value();
            loop.exec();
        }));
        m_thread->start();
        ready.get_future().wait();
    }
    ~WebThread()
    {
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        m_thread->wait();
    }

private:
    std::unique_ptr<QThread> m_thread;
    QEventLoop* m_loop = nullptr;
};

bool Running(ILibraryWindow& library)
{
    return CommandRouter::shared().state("references.cancelFindFullText", library.window()).enabled;
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    // The web pages that windows show share the GPU with the rest, if they get one.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QApplication application(argc, argv);
    SetUpLook();
    const WebThread web;
    // The links service isn't there, which is told once.
    const ScopedAlertPresenter alerts([](const Alert&) { return AlertAnswer{.unattended = true}; });
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({}))
        return EXIT_FAILURE;
    QMDocumentController& documents = QMDocumentController::shared();
    documents.closeAllDocuments();
    ILibraryWindow* library = documents.newDocument(bench.folder() / "FullText.qmk");
    if (!library)
        return EXIT_FAILURE;
    CBasePtr<OVServices::IRecordList> records = GetDatabaseService()->CreateRecordList();
    for (int i = 1; i <= kReferences; ++i) {
        QMRecord record;
        record.SetField(Field::Author, L"Li, Bo");
        record.SetField(Field::Year, L"2001");
        record.SetField(Field::Title, L"Paper " + std::to_wstring(i));
        record.SetField(Field::Doi, L"10.1000/p" + std::to_wstring(i));
        const RecordId id = StoreXML(*library->getUserDatabase(), {}, record, false);
        ThrowOnError(records->AddRecord(id));
    }
    // The document that launch opened goes, and the new window is painted, before the find: neither is its
    // work.
    QEventLoop settling;
    QTimer::singleShot(200, &settling, &QEventLoop::quit);
    settling.exec();

    double stall = 0;
    bench.time("find the full texts of 250 references", kReferences, 5000, [&] {
        library->messages().Send(StartFindFullText{.records = records});
        stall = LongestStallUntil([&] { return !Running(*library); });
    });
    bench.report("longest stall meanwhile", kReferences, stall, 50, "ms");
    int attached = 0;
    for (const RecordId& id : records->GetRecordIDs()) {
        QMRecord record;
        LoadXML(id, record);
        attached += !record.GetField(Field::FileAttachments).text().empty();
    }
    bench.report("references with their PDF attached", kReferences, attached, Bench::kNoTarget, "");
    documents.closeAllDocuments();
    return attached == kReferences ? bench.exitCode() : EXIT_FAILURE;
}
