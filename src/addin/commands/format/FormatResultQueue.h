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

    // Waits for the answer to the document's request and applies it now, within the step under way, so that
    // what was edited before the request is undone with it. Should the answer not come, or the user cancel
    // the wait, it is applied as it comes.
    void ApplyAwaited(const WT::DocumentPtr& document);

signals:
    // Also when the result was of no use.
    void resultHandled();

private:
    FormatResultQueue();

    void applyNext();
    void apply(const WT::FormatResult& result);

    std::deque<WT::FormatResult> m_results;
    QTimer m_timer;
};
