#pragma once

#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/view/PdfSelection.h"
#include "desktop/pdf/view/PdfViewLayer.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class CommandTarget;
class NoteWindow;
namespace OVServices {
class IProgress;
} // namespace OVServices
class PdfView;
class QTextEdit;
class QTimer;

// The notes of the document a PdfView shows: it draws them over the pages, and makes, picks, moves,
// resizes, joins and deletes them with the mouse and the keys, through the undoable operations of the
// NoteDocument. Its tools and appearance commands are handled on the view.
class NoteLayer : public QObject, public PdfViewLayer {
    Q_OBJECT

public:
    enum class Tool { Text = 0, Move = 1, Select = 2, Note = 3 };

    // Not a child of the view, which may go first: the layer then has nothing to take off it.
    explicit NoteLayer(PdfView& view, QObject* parent = nullptr);
    ~NoteLayer() override;

    // The notes of the file the view shows; null for none. The pane's cache holds it.
    void setNotes(std::shared_ptr<NoteDocument> notes);
    NoteDocument* notes() const { return m_notes.get(); }
    // A read-only library: no tool changes a note.
    // `copies`: whether Copy takes text or a note out of the pages, which a read-only library lets no one do.
    void setReadOnly(bool readOnly, bool copies = true);
    bool isReadOnly() const { return m_readOnly || !m_notes; }

    Tool toolMode() const { return m_tool; }
    void setToolMode(Tool tool);
    NoteKind annotationMode() const { return m_kind; }
    void setAnnotationMode(NoteKind kind) { m_kind = kind; }
    // What the tool buttons do: with text selected, the kind is made of it at once; else the tool goes on,
    // or off when it was on.
    void chooseTool(std::optional<NoteKind> kind);
    bool isToolOn(std::optional<NoteKind> kind) const;

    bool hidesNotes() const { return m_hideNotes; }
    void setHideNotes(bool hide);

    PdfNote* activeNote() const { return m_active.lock().get(); }
    void setActiveNote(const std::shared_ptr<PdfNote>& note);
    // Makes it the active note and scrolls it into view, as the list of notes does.
    void showNote(const std::shared_ptr<PdfNote>& note);
    void removeActiveNote();
    // Where the menu of the pages was opened, in viewport coordinates, while it is open: a note added from
    // it goes there. None for the other menus.
    void setMenuPoint(std::optional<QPointF> viewportPoint) { m_menuPoint = viewportPoint; }

    // Makes a note of the kind from the text selection, as the tool buttons do when text is selected.
    void makeFromSelection(NoteKind kind);
    // A sticky note beside the selection, or where the pages' menu was opened, or amid the current page.
    void addStickyNote();

    // The appearance commands: the active note, or the setting of the tool that is on.
    // A text box's text takes textColor where one is given, as the colour menu's text shades.
    void applyColor(const QColor& color, const QColor& textColor = {});
    void applyFill(const QColor& color); // an invalid or clear colour: no fill
    void applyLineWidth(double width);
    void applyLineStyle(int style);
    void applyLineEnds(int start, int end);
    void applyFont(const QFont& font);

    // The select tool's rectangle, page space; empty for none.
    QRectF selectionRect() const { return m_selectionRect; }
    int selectionPage() const { return m_selectionPage; }
    // The selected text, the rectangle as a PDF of that part of the page (where the file lets its pages be
    // printed) and as an image, and the active note, onto the clipboard; false when there is none of them.
    bool copy();
    // How a note goes on the clipboard: its properties, as PdfNote::fromProperties takes them.
    static constexpr const char* kNoteMimeType = "application/x-quillmark-pdf-note";
    // A part of a page (page space) as the view shows it, with the notes unless they are hidden: for copying
    // and printing.
    QImage picture(int page, const QRectF& rect, double pixelsPerPoint,
                   OVServices::IProgress* progress = nullptr) const;

    // Opens the text-box editor or the note's window for the active note.
    void editActiveNote();
    bool isEditing() const { return m_editor != nullptr; }
    // Ends the text box's editing, keeping what was typed.
    void commitEditing();
    void discardEditing();
    QTextEdit* editor() const { return m_editor; }
    NoteWindow* noteWindow(const PdfNote* note) const;
    void closeNoteWindows();

    // The tools and appearance commands also for a window or pane around the view, which the toolbar asks.
    void handleCommandsOn(QObject& owner);

    // PdfViewLayer
    void paintPage(QPainter& painter, int page, const QTransform& pageToViewport) override;
    bool mousePress(const PdfPointer& pointer) override;
    bool mouseMove(const PdfPointer& pointer) override;
    bool mouseRelease(const PdfPointer& pointer) override;
    bool mouseDoubleClick(const PdfPointer& pointer) override;
    bool keyPress(QKeyEvent* event) override;
    // A sticky note's text; the select tool shows no link's.
    std::optional<QString> toolTip(const PdfPointer& pointer) const override;
    void documentChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void toolChanged();
    void activeNoteChanged();
    // The notes drawn are another file's, or none.
    void notesShown();

private:
    struct Drag {
        std::shared_ptr<PdfNote> note;
        bool isNew = false;
        bool moved = false;
        int pageBefore = -1;
        NoteData before;
        int page = -1;
        QPointF press;
        QPointF offset;
        int mask = 0;
        QPointF start, end; // a line's end points, page space, at the press
    };
    struct AreaDrag {
        QPointF press;
        QRectF initial;
        int mask = 0;
        bool existed = false;
    };

    void registerCommands(CommandTarget& target);
    void registerToolCommands(CommandTarget& target);
    void registerColorCommand(CommandTarget& target);
    void registerFillCommand(CommandTarget& target);
    void registerLineCommands(CommandTarget& target);
    void registerLineEndsCommand(CommandTarget& target);
    // Whether the appearance commands have a note or a tool to change, of a kind that fits.
    bool hasAppearanceTarget(bool (*fits)(NoteKind)) const;
    // What the appearance commands show: the active note's kind, colour and fill, else the tool's.
    std::optional<NoteKind> shownKind() const;
    QColor shownColor() const;
    // Whether there is a fill, and its colour (invalid for a note that can't have one).
    std::pair<bool, QColor> shownFill() const;
    // Copy, Delete, Undo and Redo: only on the view, where they mean the notes.
    void registerEditCommands(CommandTarget& target);
    double scale() const;
    QRectF pageBox(int page) const;
    void update(int page, const QRectF& rect);
    void updateNote(const PdfNote& note, int page);
    std::shared_ptr<PdfNote> pick(const PdfPointer& pointer) const;
    // A press of the select tool: it starts, moves or resizes the rectangle.
    bool pressSelection(const PdfPointer& pointer);
    // A press on a note: it picks, copies (Alt), joins (Shift) or starts moving it.
    bool pressNote(const PdfPointer& pointer, std::shared_ptr<PdfNote> candidate);
    std::shared_ptr<PdfNote> joined(const std::shared_ptr<PdfNote>& active,
                                    const std::shared_ptr<PdfNote>& other, int page);
    bool startDrag(const PdfPointer& pointer, std::shared_ptr<PdfNote> note, bool isNew);
    void dragStep(const PdfPointer& pointer);
    // While a note is moved past the view's edge, the view scrolls by as far as the mouse is beyond it, at
    // each move and, while the mouse stands still there, every tenth of a second.
    bool autoScroll(QPointF position);
    void autoScrollStep();
    void finishDrag();
    void showDragCursor();
    void moveStep(const PdfPointer& pointer);
    void resizeStep(const PdfPointer& pointer);
    void lineStep(const PdfPointer& pointer);
    void areaStep(const PdfPointer& pointer);
    std::shared_ptr<PdfNote> newNote(NoteKind kind, int page, const QRectF& bounds, QString contents);
    std::vector<PdfNote::TextLine> selectedLines(const PdfSelection& selection, int page) const;
    // The selection with the text that the markup note marks on its page taken in.
    PdfSelection joinedSelection(const PdfSelection& selection, const PdfNote& note, int page) const;
    // False when the notes have no cursor to show there.
    bool setCursorFor(const PdfPointer& pointer);
    void placeEditor();
    // The editor's colours and alignment, the note's as they change while it is open.
    void styleEditor(const NoteData& data);
    // Closes it instead when it is open. A new note's window takes the keyboard, its text selected, so that
    // what the user types replaces the default text.
    void openNoteWindow(const std::shared_ptr<PdfNote>& note, bool isNew = false);
    void showNoteWindow(NoteWindow& window, bool isNew);
    std::optional<NoteKind> currentTool() const;
    bool canEdit() const { return !isReadOnly() && !m_hideNotes; }
    // The active note, where Copy takes it along.
    std::shared_ptr<PdfNote> copiedNote() const;
    QByteArray regionPdf(int page, const QRectF& rect) const;
    // Blank page space far from any text, where a press of the text tool moves the page.
    bool isBlank(const PdfPointer& pointer) const;

    PdfView& m_view;
    QPointer<PdfView> m_viewAlive;
    std::shared_ptr<NoteDocument> m_notes;
    QMetaObject::Connection m_notesConnection;
    QMetaObject::Connection m_saveConnection;
    QMetaObject::Connection m_revertConnection;
    bool m_readOnly = false;
    bool m_copies = true;
    Tool m_tool = Tool::Text;
    NoteKind m_kind = NoteKind::FreeText;
    bool m_hideNotes = false;
    std::weak_ptr<PdfNote> m_active;
    std::weak_ptr<PdfNote> m_pendingPick; // a markup note clicked with the text tool, unless the press drags
    QPointF m_pressPoint;
    std::optional<QPointF> m_menuPoint;
    std::optional<Drag> m_drag;
    std::optional<QPointF> m_dragPosition; // of the mouse in the viewport, while a note is moved
    QTimer* m_autoScroll = nullptr;
    std::optional<AreaDrag> m_areaDrag;
    std::optional<QPoint> m_handScroll; // where the hand took the page, and the scroll bars then
    QPoint m_scrollAtPress;
    QRectF m_selectionRect;
    int m_selectionPage = -1;
    QPointer<QTextEdit> m_editor;
    struct EditorStyle {
        QColor background;
        QColor text;
        int alignment = 0;
        bool operator==(const EditorStyle&) const = default;
    };
    std::optional<EditorStyle> m_editorStyle;
    std::weak_ptr<PdfNote> m_edited;
    std::vector<QPointer<NoteWindow>> m_windows;
    // Where each note's window was when it closed, for the next time it opens.
    std::vector<std::pair<std::weak_ptr<PdfNote>, QByteArray>> m_windowPlaces;
};
