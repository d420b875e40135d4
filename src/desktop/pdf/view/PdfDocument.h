#pragma once

#include "desktop/pdf/view/PdfPageText.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTransform>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class PdfRenderer;
struct PdfRenderKey;
namespace OVServices {
class IProgress;
} // namespace OVServices
class QPainter;

namespace Poppler {
class Document;
class Page;
} // namespace Poppler

// One open PDF, which every view of its file shares. Page space is the same for every caller: the page's own
// user space, as the file's numbers stand (points, unrotated, y up, the media box's origin). Only this class
// turns Poppler's coordinates, which start at the crop box's top left, into it.
//
// It lives on the main thread. Workers that render or read text open their own copy of `bytes()`.
class PdfDocument : public QObject {
    Q_OBJECT

public:
    // Encrypted: it needs a password to open; WrongPassword: the one given doesn't open it.
    enum class Problem { None, Unreadable, Damaged, Encrypted, WrongPassword, NoPages };

    // Null with the reason when the file can't be shown. A file that needs a password opens with the one
    // that PdfPasswords has for it.
    static std::shared_ptr<PdfDocument> open(const QString& path, Problem* problem = nullptr);
    // The same for the bytes of a file, as if read from the path, with that password.
    static std::shared_ptr<PdfDocument> fromBytes(QByteArray bytes, const QString& path,
                                                  Problem* problem = nullptr,
                                                  const QByteArray& password = {});
    ~PdfDocument() override;

    QString path() const { return m_path; }
    // The file has another name now, as a sync gives it the server's.
    void moveTo(const QString& path) { m_path = path; }
    // The file as it was read; unencrypted, where it needed a password.
    const QByteArray& bytes() const { return m_bytes; }
    // Main thread only.
    Poppler::Document& poppler() const { return *m_poppler; }
    // What the file's owner lets its readers do; the file itself is read decrypted.
    bool allowsPrinting() const { return m_allowsPrinting; }
    // The PDF version, such as {1, 7}.
    std::pair<int, int> version() const;

    int pageCount() const { return int(m_pages.size()); }
    // What is shown of the page, in page space.
    QRectF cropBox(int page) const { return m_pages[page].cropBox; }
    QSizeF pageSize(int page) const { return m_pages[page].cropBox.size(); }
    // Degrees clockwise, as the file has them.
    int fileRotation(int page) const { return m_pages[page].fileRotation; }
    // As shown: the file's and the user's turns.
    int rotation(int page) const { return (m_pages[page].fileRotation + m_pages[page].userRotation) % 360; }
    int userRotation(int page) const { return m_pages[page].userRotation; }
    // Turns the page as shown, by a multiple of 90 degrees; the file is not changed.
    void rotatePage(int page, int degrees);
    // The size as shown.
    QSizeF shownSize(int page) const;
    // Page space to the page as shown, in points from its top left corner.
    QTransform pageToShown(int page) const { return orientation(page, rotation(page)); }
    // Page space to the page as the file turns it, from its top left: where Poppler puts text and links.
    QTransform pageToFileShown(int page) const { return orientation(page, fileRotation(page)); }

    // Extracted by whoever asks first, and kept while the texts kept take no more than a few tens of
    // megabytes, the latest kept; safe from any thread.
    std::shared_ptr<const PdfPageText> text(int page) const;
    bool hasText(int page) const;
    // Null when it hasn't been extracted yet; safe from any thread.
    std::shared_ptr<const PdfPageText> cachedText(int page) const;
    void storeText(int page, std::shared_ptr<const PdfPageText> text) const;
    // What a page of a Poppler document of these bytes says; for workers with a copy of their own, which
    // loses the page's free-text notes.
    static std::shared_ptr<const PdfPageText> extractText(Poppler::Document& document, int page,
                                                          const QTransform& fileShownToPage);
    // A page of a Poppler document of these bytes, to be drawn with the file's annotations, or without those
    // that are drawn as notes over it, the others, as form fields, stamps and attached files, still under
    // them (`PageWithoutNotes`). Every drawing of a page takes it from here: with the annotations it has no
    // free-text notes, whose text Poppler may lay out for ever (`PageWithoutFreeTextNotes`), and the document
    // loses the notes it goes without.
    static std::unique_ptr<Poppler::Page> pageToDraw(Poppler::Document& document, int page, bool annotations);

    // The text whose characters' centres lie in the rectangle (page space), lines ending in '\n'.
    QString textIn(int page, const QRectF& rect) const;
    // A part of the page (page space), as shown, for copying and printing; `over` draws on it in page space,
    // as the notes are drawn over the pages. It is drawn on a thread of its own, as the views' pages are, in
    // the time that a page may take, while `progress`, or one of its own, serves events: null where the page
    // can't be drawn, which is then marked so, or where the progress was cancelled.
    QImage renderRect(int page, const QRectF& rect, double pixelsPerPoint,
                      const std::function<void(QPainter&)>& over = {},
                      OVServices::IProgress* progress = nullptr);
    // What the views show in the place of such a page.
    static QString undrawableMessage();

    // A page that Poppler couldn't draw, for want of memory or in the time that a page may take, is drawn no
    // more: its views show it as such, and the renderers that draw it give it up. Main thread only.
    void markUndrawable(int page);
    bool isUndrawable(int page) const { return m_undrawable.contains(page); }

    // Whether the rendered pages show the file's notes; off when they are drawn over the pages. The other
    // annotations show either way.
    bool rendersAnnotations() const { return m_rendersAnnotations; }
    void setRendersAnnotations(bool renders);

    // Something on a page changed: every view repaints the rectangle (page space; an empty one is the page).
    void updatePage(int page, const QRectF& rect = {}) { emit pageNeedsUpdate(page, rect); }

signals:
    void pageNeedsUpdate(int page, const QRectF& rect);
    void pageUndrawable(int page);
    // Page sizes or turns changed.
    void layoutChanged();
    // Pages must be rendered again.
    void renderingChanged();

private:
    struct Page {
        QRectF cropBox;
        int fileRotation = 0;
        int userRotation = 0;
    };

    PdfDocument();
    QTransform orientation(int page, int degrees) const;
    QImage drawn(const PdfRenderKey& key, OVServices::IProgress* progress);

    QString m_path;
    QByteArray m_bytes;
    bool m_allowsPrinting = true;
    std::unique_ptr<Poppler::Document> m_poppler;
    mutable std::unique_ptr<Poppler::Document> m_textPoppler; // The copy that text() reads, once it has.
    std::vector<Page> m_pages;
    mutable std::mutex m_textMutex;
    mutable std::vector<std::shared_ptr<const PdfPageText>> m_texts;
    mutable std::deque<int> m_keptTexts; // the pages whose texts are kept, in the order that they came
    mutable std::size_t m_keptTextBytes = 0;
    bool m_rendersAnnotations = true;
    std::set<int> m_undrawable;
    std::unique_ptr<PdfRenderer> m_output; // What renderRect draws on, once it has.
};

// What the process has freed goes back to the system, on a thread of the pool: the pages that Poppler read
// and the threads that read them leave much of it in the allocator's free lists otherwise.
void GiveBackFreedMemory();
