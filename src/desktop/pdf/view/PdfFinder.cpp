/*
 * Searches page by page on a thread of its own, while up to four more threads extract the pages'
 * text ahead of it. find() and cancel() belong to the object's thread; search() runs on m_thread
 * and hands its match back through a queued call. Needle and page text both go through fold(),
 * whose noted indexes turn a match back into a range of the page's own text.
 */
#include "desktop/pdf/view/PdfFinder.h"

#include "desktop/pdf/view/PdfDocument.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include <poppler-qt6.h>

namespace {

constexpr int kMostExtractors = 4;

} // namespace

PdfFinder::PdfFinder(std::shared_ptr<PdfDocument> document, QObject* parent)
    : QObject(parent), m_document(std::move(document))
{
}

PdfFinder::~PdfFinder()
{
    cancel();
}

void PdfFinder::cancel()
{
    // The flag is lowered only after the join, so the old search can't miss it. A search that
    // ended by itself also leaves a thread to join.
    m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
    m_cancelled = false;
    m_searching = false;
}

// Line breaks become spaces, which lets a phrase match across lines. `origins` gets one entry for
// each folded character and is appended to, so it should come empty: "É\nA" gives "e a" with 0, 1,
// 2.
QString PdfFinder::fold(const QString& text, std::vector<int>* origins)
{
    QString folded;
    folded.reserve(text.size());
    for (int index = 0; index < text.size(); ++index) {
        QChar c = text[index];
        if (c == '\n' || c.isSpace())
            c = ' ';
        else if (c.decompositionTag() != QChar::NoDecomposition && !c.decomposition().isEmpty())
            c = c.decomposition().front(); // the letter without its accent; a ligature's first letter
        const QString lower = QString(c).toCaseFolded();
        for (const QChar part : lower) {
            folded += part;
            if (origins)
                origins->push_back(index);
        }
    }
    return folded;
}

void PdfFinder::find(const QString& text, int page, int index, bool backwards)
{
    // Assigning over a joinable thread would end the program, so the old one is joined first; the
    // new generation makes its result, if still queued, count for nothing.
    cancel();
    m_searching = true;
    ++m_generation;
    m_thread = std::thread([this, text, page, index, backwards] { search(text, page, index, backwards); });
}

void PdfFinder::search(QString text, int page, int index, bool backwards)
{
    const PdfDocument& document = *m_document;
    // Runs of spaces shrink to one and the ends are trimmed; an empty needle starts no extractors
    // and finishes without a match.
    const QString needle = fold(text).simplified();
    std::vector<int> order;
    for (int at = page; at >= 0 && at < document.pageCount(); at += backwards ? -1 : 1)
        order.push_back(at);

    // Extractors take pages in order; the search reads them in that order as they come, handed over here,
    // since the document keeps only so many.
    std::mutex mutex;
    std::condition_variable ready;
    std::map<int, std::shared_ptr<const PdfPageText>> extracted;
    std::atomic<int> next = 0;
    std::atomic<bool> done = false;
    const auto extract = [&] {
        std::unique_ptr<Poppler::Document> own;
        bool opened = false;
        for (int claimed; !done && !m_cancelled && (claimed = next++) < int(order.size());) {
            const int at = order[claimed];
            std::shared_ptr<const PdfPageText> text = document.cachedText(at);
            if (!text) {
                // Loaded at the first page whose text isn't kept, and tried only once, even if it
                // fails.
                if (!std::exchange(opened, true))
                    own = Poppler::Document::loadFromData(document.bytes());
                // As for the document's own copy, a page that can't be read has no text.
                text = own ? PdfDocument::extractText(*own, at, document.pageToFileShown(at).inverted())
                           : std::make_shared<PdfPageText>();
                document.storeText(at, text);
            }
            const std::scoped_lock lock(mutex);
            extracted.emplace(at, std::move(text));
            ready.notify_all();
        }
    };
    std::vector<std::thread> extractors;
    // hardware_concurrency() may be 0, which still gives one extractor; 8 gives 7, cut to 4.
    const int count = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, kMostExtractors);
    for (int each = 0; each < count && !needle.isEmpty(); ++each)
        extractors.emplace_back(extract);

    PdfSelection match;
    for (std::size_t step = 0; step < order.size() && !needle.isEmpty() && !m_cancelled; ++step) {
        const int at = order[step];
        std::shared_ptr<const PdfPageText> pageText;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return extracted.contains(at) || m_cancelled || extractors.empty(); });
            if (const auto text = extracted.find(at); text != extracted.end()) {
                pageText = std::move(text->second);
                extracted.erase(text);
            }
        }
        if (!pageText)
            break;
        std::vector<int> origins;
        const QString haystack = fold(pageText->text, &origins);
        // One entry past the last, so that a place at the very end of the text has a folded index
        // too.
        origins.push_back(int(pageText->text.size()));
        // Where the folded text passes the place to search from.
        const auto foldedIndexOf = [&](int original) {
            return int(std::ranges::lower_bound(origins, original) - origins.begin());
        };
        int found = -1;
        if (backwards) {
            // A match backwards must end by the starting place: with index 10 and a needle of 3 it
            // starts at 7 at the latest. A negative limit is kept from lastIndexOf, which would
            // count it from the end.
            const int before = step == 0 ? foldedIndexOf(index) - int(needle.size()) : int(haystack.size());
            found = before < 0 ? -1 : int(haystack.lastIndexOf(needle, before));
        } else {
            found = int(haystack.indexOf(needle, step == 0 ? foldedIndexOf(index) : 0));
        }
        if (found >= 0) {
            // The end comes from the last matched character, since folded and original lengths may
            // differ.
            match.ranges.push_back({at, origins[found], origins[found + needle.size() - 1] + 1});
            break;
        }
    }
    done = true;
    {
        const std::scoped_lock lock(mutex);
        ready.notify_all();
    }
    // They use this function's locals by reference, so they must end before it returns, cancelled
    // or not.
    for (std::thread& extractor : extractors)
        extractor.join();
    if (!extractors.empty())
        GiveBackFreedMemory();
    if (m_cancelled)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, match, generation = m_generation] {
            if (generation != m_generation)
                return;
            // The search posts this as its last act, so the join hardly waits; after it, a slot of
            // finished() can start the next search.
            if (m_thread.joinable())
                m_thread.join();
            m_searching = false;
            emit finished(match);
        },
        Qt::QueuedConnection);
}
