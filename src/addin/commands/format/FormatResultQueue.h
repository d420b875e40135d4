#pragma once

#include "addin/document/IDocument.h"
#include "citation/FormatResult.h"

#include <QTimer>

#include <deque>

// Takes the results of format requests to the documents that made them. A result may arrive in the middle of
// anything, so it is applied from the event loop, once no edit and no call to the server is under way.
class FormatResultQueue : public QObject {
    Q_OBJECT

public:
    static FormatResultQueue& shared();

    void QueueFormatResult(WT::FormatResult result);
    bool isEmpty() const { return m_results.empty(); }
    void clear() { m_results.clear(); }

signals:
    // Also when the result was of no use.
    void resultHandled();

private:
    FormatResultQueue();

    void applyNext();
    void apply(const WT::FormatResult& result);
    void placeAndFormat(const WT::DocumentPtr& document);

    std::deque<WT::FormatResult> m_results;
    QTimer m_timer;
};
