#pragma once

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
class PdfRenderer : public QObject {
    Q_OBJECT

public:
    explicit PdfRenderer(QByteArray bytes, QObject* parent = nullptr);
    ~PdfRenderer() override;

    // In order: the first is rendered first.
    void request(std::vector<PdfRenderKey> keys);

signals:
    void rendered(const PdfRenderKey& key, const QImage& image);

private:
    void run();
    bool isWanted(const PdfRenderKey& key);

    QByteArray m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<PdfRenderKey> m_waiting;
    std::vector<PdfRenderKey> m_wanted;
    bool m_stopping = false;
    std::thread m_thread;
};
