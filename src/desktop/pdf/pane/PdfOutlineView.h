#pragma once

#include <QTreeWidget>

#include <memory>

class PdfDocument;

// The document's outline; choosing an entry goes to its page. A document that has none is told so.
class PdfOutlineView : public QTreeWidget {
    Q_OBJECT

public:
    explicit PdfOutlineView(QWidget* parent = nullptr);

    void setDocument(const std::shared_ptr<PdfDocument>& document);
    // What the view says in place of entries: empty while it has entries, or no document.
    QString placeholderText() const;

signals:
    void pageChosen(int page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hasDocument = false;
};
