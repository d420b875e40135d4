#pragma once

#include <QListView>

// The list of a PDF's notes beside its pages, which says so where it has none to list.
class PdfNotesList : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

    // Shown while the list is empty; none while the notes are still being read.
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_placeholder;
};
