/*
 * Lists the notes on the visible pages and draws each as a card whose text can be edited in place.
 * Signals from the view, the layer and the note document are gathered into one queued reload(),
 * which rebuilds the rows that the model's methods read by index. The delegate takes what it
 * paints from the model's roles, and typed text returns from its QTextEdit through setModelData()
 * and setData() to the NoteDocument. Selection runs both ways between list and layer, and
 * comparing note pointers keeps the two from calling each other without end.
 */
#include "desktop/pdf/pane/PDFAnnotationListController.h"

#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/annotations/PdfNote.h"
#include "desktop/pdf/pane/PdfNotesList.h"
#include "desktop/pdf/view/PdfView.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

namespace {

enum Role { kColorRole = Qt::UserRole, kUserNameRole, kModDateRole };

// Where the card's text is drawn, kept on its editor so that the editor can grow as the text does.
constexpr char kCardTextProperty[] = "cardText";

// The editor's text stands where the card drew it, and the editor is as tall as its text, down to the bottom
// of the list at most: only a text taller than that scrolls.
void fitToText(QTextEdit& editor)
{
    const QRect text = editor.property(kCardTextProperty).toRect();
    // An unset property converts to a null rectangle, so a text change before
    // updateEditorGeometry() has stored one leaves the geometry alone.
    if (!text.isValid())
        return;
    QTextDocument& document = *editor.document();
    // The width comes first, as the document's height depends on where its lines wrap.
    document.setTextWidth(text.width());
    const int needed = int(std::ceil(document.size().height()));
    const int room = editor.parentWidget() ? editor.parentWidget()->height() - text.y() : needed;
    // With the card's text at y 100 and 40 high in a viewport 300 high, the room is 200: a text
    // needing 120 gets 120, one needing 500 gets 200 and scrolls, and one needing 20 keeps the
    // card's 40.
    editor.setGeometry(text.x(), text.y(), text.width(), std::max(text.height(), std::min(needed, room)));
}

// Both reload() and placeholder() ask this, so that the message for an empty list agrees with what
// the rows leave out.
bool isListed(NoteKind kind)
{
    switch (kind) {
    case NoteKind::Text:
    case NoteKind::FreeText:
    case NoteKind::Underline:
    case NoteKind::StrikeOut:
    case NoteKind::Highlight: return true;
    default: return false;
    }
}

} // namespace

// The list is the parent of the model and of its delegate and so owns both. The view and the layer
// are held by reference only and must stay alive as long as the model is used.
PDFAnnotationListController::PDFAnnotationListController(PdfNotesList& table, PdfView& view, NoteLayer& layer)
    : QAbstractListModel(&table), m_TableView(table), m_PDFView(view), m_layer(layer)
{
    // This must come before selectionModel() is asked for below, since setting a model gives the
    // view a new selection model.
    table.setModel(this);
    table.setItemDelegate(new PDFAnnotationCell(&table));
    table.setSpacing(3);
    table.setWordWrap(true);
    // Heights differ with each note's text, and Adjust lays the cards out again when the list's
    // width changes, on which sizeHint() depends.
    table.setUniformItemSizes(false);
    table.setResizeMode(QListView::Adjust);
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Many signals in a row make one reload.
    const auto later = [this] {
        if (!std::exchange(m_reloadDue, true))
            QTimer::singleShot(0, this, [this] {
                // Cleared before the reload, so that a signal raised during it books another one
                // instead of being dropped.
                m_reloadDue = false;
                reload();
            });
    };
    connect(&view, &PdfView::currentPageChanged, this, later);
    connect(&view, &PdfView::documentChanged, this, later);
    connect(&view, &PdfView::scaleChanged, this, later);
    // The notes of a file are read after its pages show.
    connect(&layer, &NoteLayer::notesShown, this, later);
    // Not deferred, as it only moves the selection. A note that has no row yet is selected at the
    // end of the next reload().
    connect(&layer, &NoteLayer::activeNoteChanged, this, [this] { selectActiveNote(); });
    connect(table.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // When selectActiveNote() moved the current row, its note is already the active
                // one, and the comparison stops the call from going back to the layer.
                if (current.isValid() && current.row() < int(m_annotationIdxs.size()) &&
                    m_layer.activeNote() != m_annotationIdxs[current.row()].note.get())
                    m_layer.showNote(m_annotationIdxs[current.row()].note);
            });
    // Kept so that watchNotes() can connect the same handler, with its shared m_reloadDue flag, to
    // whichever document the layer holds later.
    m_notesWatch = later;
}

void PDFAnnotationListController::watchNotes()
{
    NoteDocument* notes = m_layer.notes();
    // m_watched is a QPointer and turns null when its document is destroyed, so a new document at
    // the same address is not mistaken for the one already connected.
    if (m_watched == notes)
        return;
    disconnect(m_notesChanged);
    m_watched = notes;
    if (notes)
        m_notesChanged = connect(notes, &NoteDocument::notesChanged, this, m_notesWatch);
}

void PDFAnnotationListController::reload()
{
    // Done before the return below, so that a changed document is followed even when the rows stay
    // as they are.
    watchNotes();
    if (const QWidget* focus = QApplication::focusWidget();
        focus && m_TableView.viewport()->isAncestorOf(focus))
        return; // the card being typed in stays
    // A reset makes the view drop its open editors and its current index, which is why a focused
    // editor prevents it and selectActiveNote() runs again afterwards.
    beginResetModel();
    m_annotationIdxs.clear();
    NoteDocument* notes = m_layer.notes();
    if (notes && !m_layer.hidesNotes()) {
        for (const int page : m_PDFView.visiblePages()) {
            // The view's pages may go beyond those the note document knows.
            if (page >= notes->pageCount())
                continue;
            for (const std::shared_ptr<PdfNote>& note : notes->notes(page)) {
                if (isListed(note->kind()))
                    m_annotationIdxs.push_back({note, page});
            }
        }
    }
    endResetModel();
    // placeholder() looks at the rows, so it is asked only once they are filled.
    m_TableView.setPlaceholderText(placeholder());
    selectActiveNote();
}

QString PDFAnnotationListController::placeholder() const
{
    NoteDocument* notes = m_layer.notes();
    if (!notes || m_layer.hidesNotes() || !m_annotationIdxs.empty())
        return {};
    // Stops at the first listed note. A PDF whose notes are all of kinds that isListed() turns
    // down counts as having none.
    for (int page = 0; page < notes->pageCount(); ++page)
        if (std::ranges::any_of(notes->notes(page), [](const auto& note) { return isListed(note->kind()); }))
            return qLocalString("No notes on the pages shown.");
    return qLocalString("This PDF has no notes.");
}

void PDFAnnotationListController::commitEditing()
{
    // The card's editor, which a closed one leaves hidden until it goes.
    for (auto* editor : m_TableView.viewport()->findChildren<QTextEdit*>(Qt::FindDirectChildrenOnly)) {
        if (editor->isVisible()) {
            QAbstractItemDelegate& cell = *m_TableView.itemDelegate();
            // The view answers by calling setModelData(), which leads to setData(). Closing first
            // would make it forget which index the editor belongs to, and the text would not be
            // written.
            emit cell.commitData(editor);
            emit cell.closeEditor(editor);
        }
    }
}

int PDFAnnotationListController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_annotationIdxs.size());
}

QVariant PDFAnnotationListController::data(const QModelIndex& index, int role) const
{
    // An index may be older than the last reload, so its row is checked against the present count.
    if (!index.isValid() || index.row() >= int(m_annotationIdxs.size()))
        return {};
    const NoteData& note = m_annotationIdxs[index.row()].note->data();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return note.contents;
    // As the note is drawn without a colour: a sticky note yellow, a text box without a fill.
    case kColorRole:
        return note.color.isValid()              ? note.color
               : note.kind == NoteKind::FreeText ? QColor(Qt::transparent)
                                                 : QColor(Qt::yellow);
    // An invalid value tells paint() to leave that header line out.
    case kUserNameRole: return note.userName.isEmpty() ? QVariant() : note.userName;
    case kModDateRole: return note.modificationDate.isValid() ? QVariant(note.modificationDate) : QVariant();
    default: return {};
    }
}

bool PDFAnnotationListController::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Read-only is checked here as well as in flags(), since it may have changed while an editor
    // was open.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= int(m_annotationIdxs.size()) ||
        !m_layer.notes() || m_layer.isReadOnly())
        return false;
    const Row& row = m_annotationIdxs[index.row()];
    // A card left as it was is no edit: it would date the note anew and ask to save the PDF.
    if (value.toString() == row.note->data().contents)
        return true;
    // A copy, so that editNote() gets the data before and after the change.
    NoteData changed = row.note->data();
    changed.contents = value.toString();
    changed.modificationDate = QDateTime::currentDateTime();
    m_layer.notes()->editNote(row.note, row.page, row.note->data(), row.page, changed,
                              qLocalString("Edit Note"));
    // A change signal from the document only books a reload, so the index still points to the same
    // row here.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PDFAnnotationListController::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (!m_layer.isReadOnly())
        flags |= Qt::ItemIsEditable;
    return flags;
}

PdfNote* PDFAnnotationListController::noteAt(int row) const
{
    // The pointer is not owned by the caller: the row's shared pointer holds the note, and the
    // next reload may let it go.
    return row >= 0 && row < int(m_annotationIdxs.size()) ? m_annotationIdxs[row].note.get() : nullptr;
}

// Selects and scrolls to the active note's row, or clears the selection where no row holds it.
void PDFAnnotationListController::selectActiveNote()
{
    const PdfNote* active = m_layer.activeNote();
    for (int row = 0; row < int(m_annotationIdxs.size()); ++row) {
        if (m_annotationIdxs[row].note.get() == active) {
            m_TableView.setCurrentIndex(index(row));
            return m_TableView.scrollTo(index(row));
        }
    }
    m_TableView.clearSelection();
}

// Used by paint() and updateEditorGeometry() alike, so that the editor covers the painted text. A
// card of 200 by 100 at the origin gives a text area of 194 by 70 at (3, 27).
QRect PDFAnnotationCell::textRect(const QRect& card)
{
    return card.adjusted(kInset, kHeader + kInset, -kInset, -kInset);
}

QFont PDFAnnotationCell::headerFont(const QFont& font)
{
    QFont small = font;
    // 12 points become 9.6, while 8 would become 6.4 and are held at 7. A font sized in pixels
    // reports -1 and gets 7 too.
    small.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.8));
    return small;
}

void PDFAnnotationCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const QRect card = option.rect.adjusted(1, 1, -1, -1);
    const bool selected = option.state & QStyle::State_Selected;
    // A note's colour may be see-through, as a text box's without a fill is: the card is that colour over
    // the list.
    const QColor base = option.palette.color(QPalette::Base);
    QColor colour = index.data(kColorRole).value<QColor>();
    const double alpha = colour.alphaF();
    // Each channel is mixed by alpha: 1.0 at half alpha over a base of 0.2 gives 0.6. The result
    // is opaque, so TextColorOn() judges the colour really seen.
    colour = QColor::fromRgbF(float(colour.redF() * alpha + base.redF() * (1 - alpha)),
                              float(colour.greenF() * alpha + base.greenF() * (1 - alpha)),
                              float(colour.blueF() * alpha + base.blueF() * (1 - alpha)));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(card), 3, 3);
    painter->fillPath(outline, colour);
    painter->fillRect(QRect(card.x() + kInset, card.y() + 2, card.width() - 2 * kInset, kHeader - 2),
                      QColor(255, 255, 255, 96));
    painter->setPen(selected ? QPen(option.palette.color(QPalette::Highlight), 2)
                             : QPen(QColor(128, 128, 128)));
    painter->drawPath(outline);

    // The card is the note's colour, light or dark as the user chose it: its text follows that.
    painter->setPen(TextColorOn(colour));
    painter->setFont(headerFont(option.font));
    const QFontMetrics small(painter->font());
    const QRect header(card.x() + kInset + 2, card.y() + 2, card.width() - 2 * kInset - 4, small.height());
    if (const QVariant date = index.data(kModDateRole); date.isValid())
        painter->drawText(header, Qt::AlignLeft | Qt::AlignTop,
                          QLocale().toString(date.toDateTime(), QLocale::ShortFormat));
    if (const QVariant user = index.data(kUserNameRole); user.isValid())
        painter->drawText(header.translated(0, small.height()), Qt::AlignLeft | Qt::AlignTop,
                          small.elidedText(user.toString(), Qt::ElideRight, header.width()));
    painter->setFont(option.font);
    painter->drawText(textRect(card), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      index.data().toString());
    painter->restore();
}

QSize PDFAnnotationCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A card is as wide as the list shows it, and so its text wraps as it is drawn.
    const auto* list = qobject_cast<const QListView*>(option.widget);
    const int width = std::max(60, list                      ? list->viewport()->width() - 2 * list->spacing()
                                   : option.rect.width() > 0 ? option.rect.width()
                                                             : 200);
    // The wrap width must equal the one paint() uses: a hint of 200 less the one-pixel border and
    // the inset on both sides is 192. The height of 100000 merely leaves room for long texts.
    const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width - 2 * kInset - 2, 100000),
                                                       Qt::TextWordWrap, index.data().toString());
    const int standard = option.fontMetrics.height() + 4;
    // Adds back what paint() takes off: a text 30 high needs 30 + 24 + 6 + 2 = 62.
    return QSize(width, std::max(standard, text.height() + kHeader + 2 * kInset + 2));
}

QWidget* PDFAnnotationCell::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const
{
    auto* editor = new QTextEdit(parent);
    editor->setAcceptRichText(false);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a margin the editor's text starts at the very point where the card's text is
    // painted.
    editor->document()->setDocumentMargin(0);
    connect(editor, &QTextEdit::textChanged, editor, [editor] { fitToText(*editor); });
    return editor;
}

void PDFAnnotationCell::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QTextEdit*>(editor)->setPlainText(index.data(Qt::EditRole).toString());
}

void PDFAnnotationCell::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    model->setData(index, static_cast<QTextEdit*>(editor)->toPlainText(), Qt::EditRole);
}

void PDFAnnotationCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const
{
    // The same one-pixel border as in paint(). The rectangle is stored because later text changes
    // call fitToText() without the item's option.
    editor->setProperty(kCardTextProperty, textRect(option.rect.adjusted(1, 1, -1, -1)));
    fitToText(*static_cast<QTextEdit*>(editor));
}
