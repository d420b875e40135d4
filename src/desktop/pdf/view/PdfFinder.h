#pragma once

#include "desktop/pdf/view/PdfSelection.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

class PdfDocument;

// Finds text in a document on threads of its own, ignoring case and accents, a phrase also across lines.
// Each page's text is extracted into the document, which keeps the latest, for whoever needs it next.
class PdfFinder : public QObject {
    Q_OBJECT

public:
    explicit PdfFinder(std::shared_ptr<PdfDocument> document, QObject* parent = nullptr);
    ~PdfFinder() override;

    // From a place of the text of a page (after it, or before it backwards) to the end of the document. A
    // search still running is given up.
    void find(const QString& text, int page, int index, bool backwards);
    void cancel();
    bool isSearching() const { return m_searching; }

    // Where `folded` stands in `text`, for each of its characters: what matching compares.
    static QString fold(const QString& text, std::vector<int>* origins = nullptr);

signals:
    // Empty when there is no further match.
    void finished(const PdfSelection& match);

private:
    void search(QString text, int page, int index, bool backwards);

    std::shared_ptr<PdfDocument> m_document;
    std::atomic<bool> m_cancelled = false;
    int m_generation = 0;
    bool m_searching = false;
    std::thread m_thread;
};
