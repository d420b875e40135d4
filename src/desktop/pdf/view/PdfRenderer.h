#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// One image of a page, or of a part of it when the whole would be too large.
struct PdfRenderKey {
    int page = -1;
    double pixelsPerPoint = 1;
    int userRotation = 0;
    QRect region; // in pixels of the whole page as shown; null for the whole page
    bool annotations = true;

    bool operator==(const PdfRenderKey&) const = default;
};

// Renders pages on a thread of its own, from a copy of the document's bytes, so that the caller never waits.
// What was asked and not yet begun is replaced by each request; a render that is no longer wanted stops.
//
// Poppler may draw a page for a long time without asking whether to stop, as one that holds an image of
// billions of pixels, which it reads whole however small it is shown. A page whose drawing lasts longer than
// `kLongestRender` fails, and its thread, which nothing can stop, is left to end by itself while another
// renders the rest; nor does the renderer wait for such a thread as it goes.
class PdfRenderer : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kLongestRender{10'000};

    // What it shares with its threads, which one that it left keeps while it lasts.
    struct Queue;

    explicit PdfRenderer(QByteArray bytes, QObject* parent = nullptr);
    ~PdfRenderer() override;

    // In order: the first is rendered first.
    void request(std::vector<PdfRenderKey> keys);
    // The page is wanted no more, as another renderer gave it up: one drawing it gives way at once.
    void forget(int page);
    // Of renderers made from then on, as tests make it short.
    static void setLongestRender(std::chrono::milliseconds longest) { s_longest = longest; }

signals:
    void rendered(const PdfRenderKey& key, const QImage& image);
    // Poppler gave no image, as for want of memory, or took longer than it may.
    void failed(const PdfRenderKey& key);

private:
    static inline std::chrono::milliseconds s_longest = kLongestRender;

    void startWorker();
    void watch();

    std::shared_ptr<Queue> m_queue;
    std::thread m_worker; // The one that serves the queue.
    QTimer m_watch;
    const std::chrono::milliseconds m_longest = s_longest;
};
