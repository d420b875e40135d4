#pragma once

#include <QListView>

#include <map>
#include <memory>

class NoteDocument;
class PdfDocument;
class PdfRenderer;
struct PdfRenderKey;

// A column of small pages. Only those in view are rendered, on a worker of their own; a click goes to the
// page.
class PdfThumbnailView : public QListView {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 65, kMaxWidth = 80;

    explicit PdfThumbnailView(QWidget* parent = nullptr);
    ~PdfThumbnailView() override;

    // The notes are drawn over the pages, and each page again when its notes change.
    void setDocument(std::shared_ptr<PdfDocument> document, std::shared_ptr<NoteDocument> notes = {});
    void setCurrentPage(int page);
    // Draws every thumbnail again.
    void redraw();

signals:
    void pageChosen(int page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;

    Model* m_model;
};
