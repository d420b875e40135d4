#pragma once

#include <QTreeWidget>

#include <memory>

class PdfDocument;

// The document's outline; choosing an entry goes to its page.
class PdfOutlineView : public QTreeWidget {
    Q_OBJECT

public:
    explicit PdfOutlineView(QWidget* parent = nullptr);

    void setDocument(const std::shared_ptr<PdfDocument>& document);

signals:
    void pageChosen(int page);
};
