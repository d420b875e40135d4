#include "desktop/pdf/view/PdfRenderer.h"

#include "desktop/pdf/view/PdfDocument.h"

#include <poppler-qt6.h>

namespace {

thread_local PdfRenderer* tRenderer = nullptr;
thread_local const PdfRenderKey* tKey = nullptr;

Poppler::Page::Rotation rotationOf(int degrees)
{
    switch (degrees) {
    case 90: return Poppler::Page::Rotate90;
    case 180: return Poppler::Page::Rotate180;
    case 270: return Poppler::Page::Rotate270;
    default: return Poppler::Page::Rotate0;
    }
}

} // namespace

PdfRenderer::PdfRenderer(QByteArray bytes, QObject* parent) : QObject(parent), m_bytes(std::move(bytes))
{
    qRegisterMetaType<PdfRenderKey>();
    m_thread = std::thread([this] { run(); });
}

PdfRenderer::~PdfRenderer()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
        m_wanted.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void PdfRenderer::request(std::vector<PdfRenderKey> keys)
{
    {
        const std::scoped_lock lock(m_mutex);
        m_waiting.assign(keys.begin(), keys.end());
        m_wanted = std::move(keys);
    }
    m_wake.notify_all();
}

bool PdfRenderer::isWanted(const PdfRenderKey& key)
{
    const std::scoped_lock lock(m_mutex);
    return !m_stopping && std::ranges::find(m_wanted, key) != m_wanted.end();
}

void PdfRenderer::run()
{
    tRenderer = this;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(m_bytes);
    if (document) {
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    for (;;) {
        PdfRenderKey key;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping)
                return;
            key = m_waiting.front();
            m_waiting.pop_front();
        }
        const std::unique_ptr<Poppler::Page> page =
            document ? PdfDocument::pageToDraw(*document, key.page, key.annotations) : nullptr;
        if (!page)
            continue;
        const double dpi = key.pixelsPerPoint * 72;
        const QRect region = key.region;
        tKey = &key;
        const QImage image = page->renderToImage(
            dpi, dpi, region.isNull() ? -1 : region.x(), region.isNull() ? -1 : region.y(),
            region.isNull() ? -1 : region.width(), region.isNull() ? -1 : region.height(),
            rotationOf(key.userRotation), nullptr, nullptr,
            [](const QVariant&) { return !tRenderer->isWanted(*tKey); }, QVariant());
        tKey = nullptr;
        if (image.isNull() || !isWanted(key))
            continue;
        QMetaObject::invokeMethod(
            this, [this, key, image] { emit rendered(key, image); }, Qt::QueuedConnection);
    }
}
