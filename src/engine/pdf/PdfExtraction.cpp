/*
 * Runs the PDF parsing task on Qt's global thread pool and hands its text back through a promise
 * and future. The constructor fills a Job and queues it; the Job sets the text, then wakes the
 * idle service.
 */
#include "engine/pdf/PdfExtraction.h"

#include "engine/core/Guard.h"
#include "engine/core/IdleService.h"
#include "engine/core/Registry.h"
#include "foundation/text/TextPieces.h"
#include "services/IPdfFileService.h"

#include <QThreadPool>

namespace Engine {

namespace {

// Shared, so that the task's own count is touched by one thread at a time.
struct Job {
    CBasePtr<Quillmark::IParsePDFTask> task;
    std::string path;
    std::promise<std::string> text;

    void run()
    {
        // A missing task, a failed parse or an exception still sets a value, so whoever waits on
        // the future gets an empty text.
        text.set_value(GuardOr(std::string(), [this] {
            std::vector<std::string> items;
            return task && task->ParsePDF(path, items) ? Common::Join(items, " ") : std::string();
        }));
        // Posted to the application's thread instead of being called on this worker.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [] { IdleService::instance().wake(); }, Qt::QueuedConnection);
    }
};

} // namespace

PdfExtraction::PdfExtraction(const CPath& file)
{
    const auto job = std::make_shared<Job>();
    job->task = Service<Quillmark::IParsePDFTask>(OVServices::ServiceID::ParsePdfTask);
    job->path = file.utf8();
    // Unlike a future from std::async, a promise's doesn't block when it is destroyed.
    m_text = job->text.get_future();
    QThreadPool::globalInstance()->start([job] { job->run(); });
}

} // namespace Engine
