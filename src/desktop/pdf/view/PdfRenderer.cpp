/*
 * Draws pages on a worker thread that shares a Queue with the renderer. request() puts keys in it,
 * the worker takes them from the front and posts the results still wanted to the owner's thread,
 * and watch() replaces a worker whose drawing goes on too long. Once the first thread runs, the
 * queue changes only under its mutex; its worker number tells the serving thread from those given
 * up.
 */
#include "desktop/pdf/view/PdfRenderer.h"

#include "desktop/pdf/view/PdfDocument.h"

#include <poppler-qt6.h>

#include <malloc.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

struct PdfRenderer::Queue {
    using Clock = std::chrono::steady_clock;

    QByteArray bytes;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<PdfRenderKey> waiting;
    // The whole latest request, less forgotten pages, also what is being drawn; a drawing whose
    // key isn't here is told to stop.
    std::vector<PdfRenderKey> wanted;
    PdfRenderer* owner = nullptr; // Null once it has gone.
    int worker = 0;               // The thread that serves it; the others end.
    std::optional<PdfRenderKey> drawing;
    Clock::time_point drawingSince;
    bool workerEnded = false;

    // Under the mutex.
    bool serves(int thread) const { return owner && worker == thread; }
    // Takes the mutex itself, so it must not be called with it held.
    bool isWanted(const PdfRenderKey& key, int thread)
    {
        const std::scoped_lock lock(mutex);
        return serves(thread) && std::ranges::find(wanted, key) != wanted.end();
    }
};

namespace {

// Poppler's abort check is a plain function.
thread_local PdfRenderer::Queue* tQueue = nullptr;
thread_local int tWorker = 0;
thread_local const PdfRenderKey* tKey = nullptr;

// How long a page no longer wanted may take to stop, as when the renderer goes: Poppler soon asks whether to,
// but for while it reads an image.
constexpr std::chrono::milliseconds kLongestEnd{200};

// Takes degrees already brought to 0 to 270; others, such as 450, count as no turn.
Poppler::Page::Rotation rotationOf(int degrees)
{
    switch (degrees) {
    case 90: return Poppler::Page::Rotate90;
    case 180: return Poppler::Page::Rotate180;
    case 270: return Poppler::Page::Rotate270;
    default: return Poppler::Page::Rotate0;
    }
}

// Until the renderer goes or gives the thread up.
void ServePages(const std::shared_ptr<PdfRenderer::Queue>& queue, int worker)
{
    tQueue = queue.get();
    tWorker = worker;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(queue->bytes);
    if (document) {
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    for (;;) {
        PdfRenderKey key;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait(lock, [&] { return !queue->serves(worker) || !queue->waiting.empty(); });
            if (!queue->serves(worker))
                return;
            key = queue->waiting.front();
            queue->waiting.pop_front();
            queue->drawing = key;
            // The clock starts before the page is prepared, so that time counts towards the limit
            // too.
            queue->drawingSince = PdfRenderer::Queue::Clock::now();
        }
        const std::unique_ptr<Poppler::Page> page =
            document ? PdfDocument::pageToDraw(*document, key.page, key.annotations) : nullptr;
        QImage image;
        if (page) {
            // A point is 1/72 inch, so 2 pixels per point are 144 dpi.
            const double dpi = key.pixelsPerPoint * 72;
            const QRect region = key.region;
            tKey = &key;
            image = page->renderToImage(
                dpi, dpi, region.isNull() ? -1 : region.x(), region.isNull() ? -1 : region.y(),
                region.isNull() ? -1 : region.width(), region.isNull() ? -1 : region.height(),
                rotationOf(key.userRotation), nullptr, nullptr,
                [](const QVariant&) { return !tQueue->isWanted(*tKey, tWorker); }, QVariant());
            tKey = nullptr;
        }
        const std::scoped_lock lock(queue->mutex);
        // A thread given up must leave `drawing` alone: it may be its successor's by now.
        if (!queue->serves(worker))
            return; // Given up, or the renderer has gone.
        queue->drawing.reset();
        if (!page || std::ranges::find(queue->wanted, key) == queue->wanted.end())
            continue;
        // Posted under the mutex, which the destructor needs to clear the owner, so the owner
        // still exists here; Qt drops the call if it goes before delivery.
        QMetaObject::invokeMethod(
            queue->owner,
            [owner = queue->owner, key, image] {
                if (image.isNull())
                    emit owner->failed(key);
                else
                    emit owner->rendered(key, image);
            },
            Qt::QueuedConnection);
    }
}

void Serve(const std::shared_ptr<PdfRenderer::Queue>& queue, int worker)
{
    // A call of its own, so that the document is freed before the trim.
    ServePages(queue, worker);
    // What its copy of the document took goes back to the system, whenever it ends.
    malloc_trim(0);
    const std::scoped_lock lock(queue->mutex);
    // Only the serving thread counts, since the destructor joins no other.
    queue->workerEnded |= queue->worker == worker;
    queue->wake.notify_all();
}

} // namespace

PdfRenderer::PdfRenderer(QByteArray bytes, QObject* parent)
    : QObject(parent), m_queue(std::make_shared<Queue>())
{
    qRegisterMetaType<PdfRenderKey>();
    m_queue->bytes = std::move(bytes);
    m_queue->owner = this;
    connect(&m_watch, &QTimer::timeout, this, &PdfRenderer::watch);
    startWorker();
}

PdfRenderer::~PdfRenderer()
{
    std::unique_lock lock(m_queue->mutex);
    // With no owner, serves() is false for every thread, which ends both the wait for pages and a
    // drawing when Poppler asks.
    m_queue->owner = nullptr;
    m_queue->waiting.clear();
    m_queue->wanted.clear();
    m_queue->wake.notify_all();
    // A page no longer wanted stops at once, but for one that Poppler draws without asking.
    if (m_queue->wake.wait_for(lock, kLongestEnd, [&] { return m_queue->workerEnded; })) {
        lock.unlock();
        m_worker.join();
    } else {
        m_worker.detach();
    }
}

void PdfRenderer::startWorker()
{
    // Needs the mutex held once other threads run, and m_worker detached or empty, as assigning
    // over a joinable thread ends the program.
    m_queue->workerEnded = false;
    m_worker = std::thread(Serve, m_queue, m_queue->worker);
}

void PdfRenderer::request(std::vector<PdfRenderKey> keys)
{
    {
        const std::scoped_lock lock(m_queue->mutex);
        m_queue->waiting.assign(keys.begin(), keys.end());
        m_queue->wanted = std::move(keys);
    }
    m_queue->wake.notify_all();
    // An eighth of the limit, held between 10 and 200 ms: 10,000 ms would give 1,250, so 200.
    if (!m_watch.isActive())
        m_watch.start(std::clamp(m_longest / 8, std::chrono::milliseconds(10), kLongestEnd));
}

void PdfRenderer::forget(int page)
{
    const std::scoped_lock lock(m_queue->mutex);
    std::erase_if(m_queue->waiting, [&](const PdfRenderKey& key) { return key.page == page; });
    std::erase_if(m_queue->wanted, [&](const PdfRenderKey& key) { return key.page == page; });
}

void PdfRenderer::watch()
{
    std::optional<PdfRenderKey> lost;
    {
        const std::scoped_lock lock(m_queue->mutex);
        const auto lasted = Queue::Clock::now() - m_queue->drawingSince;
        const bool isWanted = m_queue->drawing &&
                              std::ranges::find(m_queue->wanted, *m_queue->drawing) != m_queue->wanted.end();
        // One no longer wanted stops at once, unless Poppler doesn't ask; the pages wanted then needn't wait.
        if (m_queue->drawing && (lasted >= m_longest || (!isWanted && lasted >= kLongestEnd))) {
            // Only a page still wanted is reported as failed.
            if (isWanted)
                lost = m_queue->drawing;
            m_queue->drawing.reset();
            // The new number must come before the new thread, which takes it, and tells the old
            // one that it no longer serves.
            ++m_queue->worker;
            m_worker.detach();
            startWorker();
        } else if (!m_queue->drawing && m_queue->waiting.empty()) {
            m_watch.stop();
        }
    }
    m_queue->wake.notify_all();
    // Emitted with the mutex released, since a slot may call request() or forget(), which take it.
    if (lost)
        emit failed(*lost);
}
