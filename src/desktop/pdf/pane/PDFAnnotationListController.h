#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class NoteLayer;
class PdfNote;
class PdfView;
class PdfNotesList;

// The notes that carry text on the pages in view, as cards of their colour with date, author and text.
// Choosing a card chooses the note in the view, and the other way round; a card's text is edited in place,
// as one step of undo.
class PDFAnnotationListController : public QAbstractListModel {
    Q_OBJECT

public:
    PDFAnnotationListController(PdfNotesList& table, PdfView& view, NoteLayer& layer);

    // Reads the notes of the pages in view again.
    void reload();
    // What is being typed into a card goes into its note, as before the notes are saved or given up.
    void commitEditing();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    PdfNote* noteAt(int row) const;

private:
    // What the list says while it is empty: whether the PDF has no notes, or none on the pages shown.
    QString placeholder() const;
    struct Row {
        std::shared_ptr<PdfNote> note;
        int page;
    };

    void selectActiveNote();
    void watchNotes();

    PdfNotesList& m_TableView;
    PdfView& m_PDFView;
    NoteLayer& m_layer;
    std::vector<Row> m_annotationIdxs;
    bool m_reloadDue = false;
    std::function<void()> m_notesWatch;
    QPointer<const QObject> m_watched;
    QMetaObject::Connection m_notesChanged;
};

// Draws a card and edits its text.
class PDFAnnotationCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kHeader = 24, kInset = 3;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    static QRect textRect(const QRect& card);
    static QFont headerFont(const QFont& font);
};
