#include "desktop/pdf/annotations/NoteLayer.h"

#include "desktop/pdf/annotations/AnnotationFile.h"
#include "desktop/pdf/annotations/NoteCommands.h"
#include "desktop/pdf/annotations/NoteGeometry.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "desktop/pdf/annotations/NoteWindow.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TidyText.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QDataStream>
#include <QFontDialog>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <list>
#include <map>

namespace {

QString local(const char* text)
{
    return Common::qLocalString(text);
}

QString cleaned(const QString& text)
{
    return QString::fromStdWString(stringByTidyingSpace(stringByRemovingUnmapped(text.toStdWString())));
}

struct ToolRow {
    const Command* command;
    NoteKind kind;
};

// In the order that the tool rules look at them.
const ToolRow kTools[] = {
    {&kPdfHighlightTool, NoteKind::Highlight}, {&kPdfUnderlineTool, NoteKind::Underline},
    {&kPdfStrikeOutTool, NoteKind::StrikeOut}, {&kPdfStickyNoteTool, NoteKind::Text},
    {&kPdfSquareTool, NoteKind::Square},       {&kPdfCircleTool, NoteKind::Circle},
    {&kPdfLineTool, NoteKind::Line},           {&kPdfFreeTextTool, NoteKind::FreeText}};

struct NamedColor {
    const char* title;
    QColor color;
    const char* icon; // a swatch
};

const NamedColor kColors[] = {{"Red", QColor::fromRgbF(1, 0, 0), "note-color-red"},
                              {"Orange", QColor::fromRgbF(1, 0.5F, 0), "note-color-orange"},
                              {"Yellow", QColor::fromRgbF(1, 1, 0), "note-color-yellow"},
                              {"Green", QColor::fromRgbF(0, 1, 0), "note-color-green"},
                              {"Blue", QColor::fromRgbF(0, 0, 1), "note-color-blue"},
                              {"Purple", QColor::fromRgbF(0.5F, 0, 0.5F), "note-color-purple"},
                              {"Gray", QColor::fromRgbF(0.5F, 0.5F, 0.5F), "note-color-gray"},
                              {"Black", QColor::fromRgbF(0, 0, 0), "note-color-black"}};

constexpr double kMinimumSize = 8;

// A colour's swatch, 24 by 12, drawn at the pixel ratio of the screen that shows it, as a button asks for it,
// with an edge in the icons' colour, so that a dark swatch shows on a dark palette's toolbar.
class SwatchEngine : public QIconEngine {
public:
    explicit SwatchEngine(const QColor& color) : m_color(color) {}
    // The rainbow's, which says that a colour can be chosen, and for which note is still to say.
    SwatchEngine() : m_rainbow(true) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return kSize.scaled(size, Qt::KeepAspectRatio);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(actualSize(size, mode, state));
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, pixmap.rect(), mode, state);
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QSize size = kSize.scaled(rect.size(), Qt::KeepAspectRatio);
        painter->save();
        painter->translate(rect.topLeft() +
                           QPoint(rect.width() - size.width(), rect.height() - size.height()) / 2);
        painter->scale(qreal(size.width()) / kSize.width(), qreal(size.height()) / kSize.height());
        painter->setPen(QPen(IconInk(mode), 1));
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.45);
        if (m_rainbow) {
            QLinearGradient rainbow(0, 0, kSize.width(), 0);
            const QColor colors[] = {Qt::red,  QColor(255, 128, 0), Qt::yellow, Qt::green,
                                     Qt::blue, QColor(128, 0, 128), Qt::gray,   Qt::black};
            for (std::size_t i = 0; i < std::size(colors); ++i)
                rainbow.setColorAt(double(i) / (std::size(colors) - 1), colors[i]);
            painter->setBrush(rainbow);
        } else {
            painter->setBrush(m_color);
        }
        painter->drawRect(QRectF(0.5, 0.5, kSize.width() - 1, kSize.height() - 1));
        painter->restore();
    }
    QIconEngine* clone() const override { return m_rainbow ? new SwatchEngine : new SwatchEngine(m_color); }

private:
    static constexpr QSize kSize{24, 12};
    QColor m_color;
    bool m_rainbow = false;
};

// A colour shown again is the same icon, as long as it is among those shown last.
QIcon swatch(const QColor& color)
{
    constexpr std::size_t kKept = 16;
    static std::list<std::pair<QRgb, QIcon>> made; // The one shown last at the front.
    const auto found = std::ranges::find(made, color.rgba(), &std::pair<QRgb, QIcon>::first);
    if (found != made.end())
        made.splice(made.begin(), made, found);
    else
        made.emplace_front(color.rgba(), QIcon(new SwatchEngine(color)));
    if (made.size() > kKept)
        made.pop_back();
    return made.front().second;
}

QIcon rainbowSwatch()
{
    static const QIcon rainbow(new SwatchEngine);
    return rainbow;
}

// The note tool's cursor: the arrow, with the icon of the kind of note that a press makes under it.
const QCursor& noteToolCursor(NoteKind kind)
{
    static std::map<NoteKind, QCursor> made;
    if (const auto found = made.find(kind); found != made.end())
        return found->second;
    const auto tool = std::ranges::find(kTools, kind, &ToolRow::kind);
    const QIcon icon = LoadIcon(tool != std::end(kTools) ? tool->command->icon : "draw-freehand");
    constexpr int kIcon = 16;
    QPixmap cursor(24, 40);
    cursor.fill(Qt::transparent);
    QPainter painter(&cursor);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 19.5}, {10.5, 18.5}, {7.5, 12}, {12.5, 12}};
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow, int(std::size(arrow)));
    // On a white ground, so that it shows over any page.
    const QRect place(3, cursor.height() - kIcon - 1, kIcon, kIcon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRoundedRect(place.adjusted(-1, -1, 1, 1), 2, 2);
    painter.drawPixmap(place, icon.pixmap(kIcon, kIcon));
    painter.end();
    return made.emplace(kind, QCursor(cursor, 1, 1)).first->second;
}

bool hasShape(NoteKind kind)
{
    return kind == NoteKind::Square || kind == NoteKind::Circle || kind == NoteKind::Line;
}

} // namespace

NoteLayer::NoteLayer(PdfView& view, QObject* parent) : QObject(parent), m_view(view), m_viewAlive(&view)
{
    NoteSettings::registerDefaults();
    m_view.addLayer(this);
    registerCommands(CommandTarget::of(&m_view));
    registerEditCommands(CommandTarget::of(&m_view));
    m_autoScroll = new QTimer(this);
    m_autoScroll->setInterval(100);
    connect(m_autoScroll, &QTimer::timeout, this, [this] { autoScrollStep(); });
}

NoteLayer::~NoteLayer()
{
    closeNoteWindows();
    if (m_viewAlive)
        m_view.removeLayer(this);
}

void NoteLayer::setNotes(std::shared_ptr<NoteDocument> notes)
{
    if (notes == m_notes)
        return;
    // What is being typed into a text box stays in it.
    commitEditing();
    closeNoteWindows();
    disconnect(m_notesConnection);
    disconnect(m_saveConnection);
    disconnect(m_revertConnection);
    m_notes = std::move(notes);
    m_active.reset();
    m_drag.reset();
    m_selectionRect = {};
    m_selectionPage = -1;
    setToolMode(Tool::Text);
    if (m_notes) {
        m_notesConnection = connect(m_notes.get(), &NoteDocument::notesChanged, this,
                                    [this](int page, const QRectF& rect) { update(page, rect); });
        m_saveConnection =
            connect(m_notes.get(), &NoteDocument::aboutToSave, this, [this] { commitEditing(); });
    }
    m_view.viewport()->update();
    emit toolChanged();
    emit notesShown();
}

void NoteLayer::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly) {
        commitEditing();
        setToolMode(Tool::Text);
    }
    emit toolChanged();
}

void NoteLayer::documentChanged()
{
    // The pane gives the notes of the new document; until then nothing of the old one is shown.
    if (!m_view.document() || (m_notes && m_notes->path() != m_view.document()->path()))
        setNotes(nullptr);
}

double NoteLayer::scale() const
{
    return m_view.scaleFactor() * PdfView::kPixelsPerPoint;
}

QRectF NoteLayer::pageBox(int page) const
{
    return m_view.document() ? m_view.document()->cropBox(page) : QRectF();
}

void NoteLayer::update(int page, const QRectF& rect)
{
    if (rect.isNull()) {
        m_view.updatePage(page);
        return;
    }
    const double margin = 6 / scale();
    m_view.updatePage(page, rect.adjusted(-margin, -margin, margin, margin));
}

void NoteLayer::updateNote(const PdfNote& note, int page)
{
    update(page, note.displayRect());
}

// Tools

std::optional<NoteKind> NoteLayer::currentTool() const
{
    if (m_tool != Tool::Note)
        return std::nullopt;
    return m_kind;
}

bool NoteLayer::isToolOn(std::optional<NoteKind> kind) const
{
    return kind ? m_tool == Tool::Note && m_kind == *kind : m_tool == Tool::Text;
}

void NoteLayer::setToolMode(Tool tool)
{
    if (tool == m_tool)
        return;
    if ((tool == Tool::Select || tool == Tool::Move) && (m_tool == Tool::Text || m_tool == Tool::Note)) {
        setActiveNote(nullptr);
        m_view.clearSelection();
    }
    if (m_tool == Tool::Select && !m_selectionRect.isEmpty()) {
        update(m_selectionPage, pageBox(m_selectionPage));
        m_selectionRect = {};
        m_selectionPage = -1;
    }
    m_tool = tool;
    emit toolChanged();
}

void NoteLayer::chooseTool(std::optional<NoteKind> kind)
{
    if (!kind) {
        setToolMode(Tool::Text);
        return;
    }
    if (isReadOnly())
        return;
    if (!m_view.selection().isEmpty()) {
        makeFromSelection(*kind);
        return;
    }
    if (isToolOn(kind)) {
        setToolMode(Tool::Text);
        return;
    }
    m_kind = *kind;
    setToolMode(Tool::Note);
    emit toolChanged();
}

void NoteLayer::setHideNotes(bool hide)
{
    if (hide == m_hideNotes)
        return;
    m_hideNotes = hide;
    if (hide) {
        commitEditing();
        closeNoteWindows();
        setActiveNote(nullptr);
        if (m_tool == Tool::Note)
            setToolMode(Tool::Text);
    }
    m_view.viewport()->update();
    emit notesShown();
}

void NoteLayer::setActiveNote(const std::shared_ptr<PdfNote>& note)
{
    const std::shared_ptr<PdfNote> old = m_active.lock();
    if (old == note)
        return;
    commitEditing();
    m_active = note;
    // Choosing a note changes nothing of it, and nothing of the file.
    if (m_notes) {
        if (old && m_notes->pageOf(old.get()) >= 0)
            updateNote(*old, m_notes->pageOf(old.get()));
        if (note && m_notes->pageOf(note.get()) >= 0)
            updateNote(*note, m_notes->pageOf(note.get()));
    }
    emit activeNoteChanged();
}

void NoteLayer::showNote(const std::shared_ptr<PdfNote>& note)
{
    setActiveNote(note);
    if (note && m_notes)
        if (const int page = m_notes->pageOf(note.get()); page >= 0)
            m_view.showPageRect(page, note->bounds());
}

void NoteLayer::removeActiveNote()
{
    const std::shared_ptr<PdfNote> note = m_active.lock();
    if (!note || !m_notes || isReadOnly())
        return;
    discardEditing();
    setActiveNote(nullptr);
    m_notes->removeNote(note, local("Remove Note"));
}

// Making notes

std::shared_ptr<PdfNote> NoteLayer::newNote(NoteKind kind, int page, const QRectF& bounds, QString contents)
{
    if (!m_notes || page < 0)
        return nullptr;
    std::shared_ptr<PdfNote> note = PdfNote::create(kind, bounds);
    if (contents.isNull() && kind == NoteKind::FreeText)
        contents = NoteSettings::string(NoteSettings::kFreeTextContents);
    if (contents.isNull() && kind == NoteKind::Text)
        contents = NoteSettings::string(NoteSettings::kStickyNoteContents);
    if (contents.isNull() && kind != NoteKind::Line && m_view.document())
        contents = cleaned(m_view.document()->textIn(page, bounds));
    note->setString(contents);
    note->registerUserName();
    return note;
}

std::vector<PdfNote::TextLine> NoteLayer::selectedLines(int page) const
{
    std::vector<PdfNote::TextLine> lines;
    const PdfDocument* document = m_view.document();
    if (!document)
        return lines;
    for (const PdfSelection::Range& range : m_view.selection().ranges) {
        if (range.page != page)
            continue;
        const auto text = document->text(page);
        for (const PdfPageText::Line& line : text->lines) {
            const int from = std::max(range.begin, line.begin), to = std::min(range.end, line.end);
            if (from >= to)
                continue;
            const std::vector<QRectF> rects = text->lineRects(from, to);
            if (!rects.empty())
                lines.push_back({rects.front(), text->text.mid(from, to - from), text->writing(from, to)});
        }
    }
    return lines;
}

void NoteLayer::makeFromSelection(NoteKind kind)
{
    PdfDocument* document = m_view.document();
    if (!m_notes || !document || m_view.selection().isEmpty() || isReadOnly())
        return;
    const QString text = cleaned(m_view.selection().text(*document));
    const int first = m_view.selection().ranges.front().page;
    if (isMarkupKind(kind)) {
        // One note a page, each with the whole text.
        m_notes->beginMacro(local("Add Note"));
        for (const PdfSelection::Range& range : m_view.selection().ranges) {
            auto note = PdfNote::fromLines(kind, selectedLines(range.page), document->rotation(range.page));
            if (!note)
                continue;
            note->setString(text);
            note->registerUserName();
            m_notes->addNote(note, range.page, local("Add Note"));
        }
        m_notes->endMacro();
        return;
    }
    QRectF bounds;
    for (const PdfNote::TextLine& line : selectedLines(first))
        bounds = bounds.isNull() ? line.bounds : bounds.united(line.bounds);
    if (bounds.isEmpty())
        return;
    if (kind == NoteKind::Text)
        bounds = QRectF(bounds.right(), bounds.bottom(), 24, 24);
    else if (kind == NoteKind::Circle || kind == NoteKind::Square)
        bounds.adjust(-5, -5, 5, 5);
    const bool selects = kind == NoteKind::FreeText || hasShape(kind);
    auto note = newNote(kind, first, constrainRect(bounds, pageBox(first)),
                        kind == NoteKind::FreeText ? QString() : text);
    m_notes->addNote(note, first, local("Add Note"));
    if (selects) {
        m_view.clearSelection();
        setActiveNote(note);
    }
}

void NoteLayer::addStickyNote()
{
    if (!m_notes || isReadOnly())
        return;
    if (!m_view.selection().isEmpty()) {
        makeFromSelection(NoteKind::Text);
        return;
    }
    const int page = std::max(m_view.currentPage(), 0);
    const QPointF centre = pageBox(page).center();
    auto note = newNote(NoteKind::Text, page, QRectF(centre.x() - 12, centre.y() - 12, 24, 24), QString());
    m_notes->addNote(note, page, local("Add Note"));
    setActiveNote(note);
    openNoteWindow(note, true);
}

// Appearance

void NoteLayer::applyColor(const QColor& color)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        NoteData after = note->data();
        (note->kind() == NoteKind::FreeText ? after.fontColor : after.color) = color;
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
    } else if (const std::optional<NoteKind> kind = currentTool()) {
        NoteSettings::setColor(NoteSettings::colorKey(*kind), color);
    }
}

void NoteLayer::applyFill(const QColor& color)
{
    const bool fills = color.isValid() && color.alpha() > 0;
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        if (!hasShape(note->kind()))
            return;
        NoteData after = note->data();
        after.interiorColor = fills ? color : QColor();
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
    } else if (const std::optional<NoteKind> kind = currentTool(); kind && hasShape(*kind)) {
        NoteSettings::setColor(NoteSettings::key(*kind, "InteriorColor"), fills ? color : QColor(0, 0, 0, 0));
        NoteSettings::setValue(NoteSettings::key(*kind, "Fill"), fills);
    }
}

void NoteLayer::applyLineWidth(double width)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        if (!note->data().border)
            return;
        PdfNote changed(note->data());
        changed.setLineWidth(width);
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, changed.data(), local("Edit Note"));
    } else if (const std::optional<NoteKind> kind = currentTool(); kind && hasShape(*kind)) {
        NoteSettings::setValue(NoteSettings::key(*kind, "LineWidth"), width);
    }
}

void NoteLayer::applyLineStyle(int style)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        PdfNote changed(note->data());
        changed.setBorderStyle(style);
        if (style == 1)
            changed.setDashPattern(noteDashPattern(note->lineWidth()));
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, changed.data(), local("Edit Note"));
    } else if (const std::optional<NoteKind> kind = currentTool(); kind && hasShape(*kind)) {
        NoteSettings::setValue(NoteSettings::key(*kind, "LineStyle"), style);
    }
}

void NoteLayer::applyLineEnds(int start, int end)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        if (note->kind() != NoteKind::Line)
            return;
        NoteData after = note->data();
        after.startLineStyle = start;
        after.endLineStyle = end;
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
    } else if (currentTool() == NoteKind::Line) {
        NoteSettings::setValue("LineNoteStartLineStyle", start);
        NoteSettings::setValue("LineNoteEndLineStyle", end);
    }
}

void NoteLayer::applyFont(const QFont& font)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        if (note->kind() != NoteKind::FreeText)
            return;
        NoteData after = note->data();
        after.font = font;
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
    } else if (currentTool() == NoteKind::FreeText) {
        NoteSettings::setFont(NoteSettings::kFreeTextFont, font);
    } else if (currentTool() == NoteKind::Text) {
        NoteSettings::setFont(NoteSettings::kStickyNoteFont, font);
    }
}

// Copy

std::shared_ptr<PdfNote> NoteLayer::copiedNote() const
{
    const std::shared_ptr<PdfNote> note = m_active.lock();
    return note && m_notes && !m_hideNotes && note->isMovable() ? note : nullptr;
}

bool NoteLayer::copy()
{
    PdfDocument* document = m_view.document();
    if (!document)
        return false;
    const QString text = m_view.selection().isEmpty() ? QString() : m_view.selection().text(*document);
    QImage image;
    QByteArray region;
    if (m_tool == Tool::Select && !m_selectionRect.isEmpty() && m_selectionPage >= 0) {
        const QRectF rect = integralRect(m_selectionRect);
        image = picture(m_selectionPage, rect, 2 * PdfView::kPixelsPerPoint);
        if (document->allowsPrinting())
            region = regionPdf(m_selectionPage, rect);
    }
    const std::shared_ptr<PdfNote> note = copiedNote();
    if (text.isEmpty() && image.isNull() && region.isEmpty() && !note)
        return false;
    auto* data = new QMimeData;
    if (!text.isEmpty())
        data->setText(text);
    if (!region.isEmpty())
        data->setData(QStringLiteral("application/pdf"), region);
    if (!image.isNull())
        data->setImageData(image);
    if (note) {
        QByteArray properties;
        QDataStream stream(&properties, QIODevice::WriteOnly);
        stream << note->properties(m_notes->pageOf(note.get()));
        data->setData(kNoteMimeType, properties);
    }
    QApplication::clipboard()->setMimeData(data);
    return true;
}

QByteArray NoteLayer::regionPdf(int page, const QRectF& rect) const
{
    const PdfDocument& document = *m_view.document();
    std::vector<const PdfNote*> shown;
    if (m_notes && !m_hideNotes && page < m_notes->pageCount())
        for (const std::shared_ptr<PdfNote>& note : m_notes->notes(page))
            shown.push_back(note.get());
    const std::string bytes = AnnotationFile::regionBytes(
        std::string_view(document.bytes().constData(), size_t(document.bytes().size())), page, rect,
        document.rotation(page), shown);
    return QByteArray::fromStdString(bytes);
}

QImage NoteLayer::picture(int page, const QRectF& rect, double pixelsPerPoint) const
{
    PdfDocument* document = m_view.document();
    if (!document)
        return {};
    if (!m_notes || m_hideNotes || page >= m_notes->pageCount())
        return document->renderRect(page, rect, pixelsPerPoint);
    return document->renderRect(page, rect, pixelsPerPoint, [&](QPainter& painter) {
        for (const std::shared_ptr<PdfNote>& note : m_notes->notes(page))
            note->paint(painter);
    });
}

// Editing text

void NoteLayer::editActiveNote()
{
    const std::shared_ptr<PdfNote> note = m_active.lock();
    if (!note || !m_notes || m_hideNotes)
        return;
    commitEditing();
    if (note->kind() != NoteKind::FreeText) {
        openNoteWindow(note);
        return;
    }
    if (isReadOnly())
        return;
    m_edited = note;
    m_editor = new QTextEdit(m_view.viewport());
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlainText(note->string());
    m_editor->selectAll();
    m_editorStyle.reset();
    m_editor->installEventFilter(this);
    placeEditor();
    m_editor->show();
    m_editor->setFocus();
    updateNote(*note, m_notes->pageOf(note.get()));
}

void NoteLayer::placeEditor()
{
    const std::shared_ptr<PdfNote> note = m_edited.lock();
    if (!m_editor || !note || !m_notes)
        return;
    const int page = m_notes->pageOf(note.get());
    if (page < 0)
        return;
    const QTransform toViewport = m_view.pageToViewport(page);
    m_editor->setGeometry(toViewport.mapRect(note->bounds()).toAlignedRect());
    QFont font = note->data().font;
    font.setPointSizeF(std::max(1.0, font.pointSizeF() * m_view.scaleFactor()));
    m_editor->setFont(font);
    styleEditor(note->data());
}

void NoteLayer::styleEditor(const NoteData& data)
{
    const EditorStyle style{data.color.isValid() && data.color.alpha() > 0 ? data.color : QColor(Qt::white),
                            data.fontColor.isValid() ? data.fontColor : QColor(Qt::black), data.alignment};
    if (style == m_editorStyle)
        return;
    m_editorStyle = style;
    QPalette colours = m_editor->palette();
    colours.setColor(QPalette::Base, style.background);
    colours.setColor(QPalette::Text, style.text);
    m_editor->setPalette(colours);
    // Every line, and those typed next; what is selected stays so.
    const Qt::Alignment alignment = style.alignment == 1   ? Qt::AlignHCenter
                                    : style.alignment == 2 ? Qt::AlignRight
                                                           : Qt::AlignLeft;
    QTextOption option = m_editor->document()->defaultTextOption();
    option.setAlignment(alignment);
    m_editor->document()->setDefaultTextOption(option);
    QTextCursor all(m_editor->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(alignment);
    all.mergeBlockFormat(format);
}

void NoteLayer::commitEditing()
{
    const std::shared_ptr<PdfNote> note = m_edited.lock();
    if (!m_editor)
        return;
    const QString typed = m_editor->toPlainText();
    discardEditing();
    if (!note || !m_notes || typed == note->string())
        return;
    const int page = m_notes->pageOf(note.get());
    if (page < 0)
        return;
    NoteData after = note->data();
    after.contents = typed;
    m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
}

void NoteLayer::discardEditing()
{
    if (QTextEdit* editor = m_editor.data()) {
        m_editor = nullptr;
        editor->removeEventFilter(this);
        editor->hide();
        editor->deleteLater();
        m_view.setFocus();
        if (const std::shared_ptr<PdfNote> note = m_edited.lock(); note && m_notes)
            if (const int page = m_notes->pageOf(note.get()); page >= 0)
                updateNote(*note, page);
    }
    m_edited.reset();
}

bool NoteLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            discardEditing();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            commitEditing();
            return true;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            commitEditing();
            return true;
        }
    }
    // Not for a menu or a dialog that it opens, as the colour's or the font's, whose change it then shows.
    if (watched == m_editor && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
        QMetaObject::invokeMethod(this, [this] { commitEditing(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

NoteWindow* NoteLayer::noteWindow(const PdfNote* note) const
{
    for (const QPointer<NoteWindow>& window : m_windows)
        if (window && window->note() == note)
            return window;
    return nullptr;
}

void NoteLayer::openNoteWindow(const std::shared_ptr<PdfNote>& note, bool isNew)
{
    if (NoteWindow* open = noteWindow(note.get())) {
        open->close();
        return;
    }
    auto* window = new NoteWindow(*m_notes, note, isReadOnly(), m_view.window());
    std::erase_if(m_windows, [](const QPointer<NoteWindow>& w) { return w.isNull(); });
    m_windows.emplace_back(window);
    // Beside the pointer, on the side where the window has room on the screen.
    const QPoint pointer = QCursor::pos();
    QRect place(pointer + QPoint(16, 16), window->size());
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect room = screen->availableGeometry();
        if (place.right() > room.right())
            place.moveRight(pointer.x() - 16);
        if (place.bottom() > room.bottom())
            place.moveBottom(pointer.y() - 16);
        place.moveTopLeft({std::max(place.left(), room.left()), std::max(place.top(), room.top())});
    }
    window->move(place.topLeft());
    window->show();
    if (isNew && !isReadOnly())
        window->typeOverText();
}

void NoteLayer::closeNoteWindows()
{
    for (QPointer<NoteWindow>& window : std::exchange(m_windows, {}))
        if (window)
            window->close();
}

// Drawing

void NoteLayer::paintPage(QPainter& painter, int page, const QTransform& pageToViewport)
{
    if (!m_notes || page >= m_notes->pageCount())
        return;
    painter.setTransform(pageToViewport, true);
    const std::shared_ptr<PdfNote> active = m_active.lock();
    const std::shared_ptr<PdfNote> edited = m_edited.lock();
    if (!m_hideNotes) {
        for (const std::shared_ptr<PdfNote>& note : m_notes->notes(page))
            if (note != edited || !m_editor)
                note->paint(painter);
        if (active && !m_editor && m_notes->pageOf(active.get()) == page)
            active->paintSelectionHighlight(painter, scale(), m_view.hasFocus());
    }
    if (m_editor && edited && m_notes->pageOf(edited.get()) == page)
        QMetaObject::invokeMethod(this, [this] { placeEditor(); }, Qt::QueuedConnection);
    if (m_tool == Tool::Select && !m_selectionRect.isEmpty() && page == m_selectionPage) {
        // The page is dimmed outside the rectangle, and the rectangle has its handles.
        QPainterPath outside;
        outside.addRect(pageBox(page));
        outside.addRect(m_selectionRect);
        outside.setFillRule(Qt::OddEvenFill);
        painter.fillPath(outside, QColor(0, 0, 0, 100));
        painter.setRenderHint(QPainter::Antialiasing);
        drawResizeHandles(painter, m_selectionRect, 4 / scale(), m_view.hasFocus());
    }
}

// Picking

std::shared_ptr<PdfNote> NoteLayer::pick(const PdfPointer& pointer) const
{
    if (!m_notes || pointer.nearestPage < 0 || m_hideNotes)
        return nullptr;
    const int page = pointer.nearestPage;
    const std::shared_ptr<PdfNote> active = m_active.lock();
    // The handles of the active note come first, even under another note.
    if (active && !m_editor && m_notes->pageOf(active.get()) == page && active->isResizable() &&
        active->resizeHandle(pointer.point, scale()) != kNoEdge)
        return active;
    const std::vector<std::shared_ptr<PdfNote>>& notes = m_notes->notes(page);
    for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
        // A hidden note can't be picked, moved or deleted.
        if (!(*note)->data().shouldDisplay || (m_editor && *note == m_edited.lock()))
            continue;
        if ((*note)->hitTest(pointer.point))
            return *note;
    }
    return nullptr;
}

std::shared_ptr<PdfNote> NoteLayer::joined(const std::shared_ptr<PdfNote>& active,
                                           const std::shared_ptr<PdfNote>& other, int page)
{
    std::shared_ptr<PdfNote> note;
    if (active->isMarkup()) {
        std::vector<PdfNote::TextLine> lines;
        for (const auto& source : {active, other})
            for (const QRectF& rect : source->lineRects())
                lines.push_back({rect, QStringLiteral("x"), source->writing()});
        std::sort(lines.begin(), lines.end(),
                  [](const auto& a, const auto& b) { return a.bounds.top() > b.bounds.top(); });
        note = PdfNote::fromLines(active->kind(), lines, m_view.document()->rotation(page));
        if (note) {
            QStringList texts;
            for (const PdfNote::TextLine& line : lines)
                texts << m_view.document()->textIn(page, line.bounds.adjusted(-1, -1, 1, 1));
            note->setString(cleaned(texts.join(u' ')));
        }
    } else if (active->kind() == NoteKind::Ink) {
        note = PdfNote::fromPaths(active->pagePaths() + other->pagePaths());
        NoteData data = note->data();
        data.contents = active->string();
        data.border = active->data().border;
        note->setData(data);
    }
    if (!note)
        return nullptr;
    NoteData data = note->data();
    data.color = active->data().color;
    note->setData(data);
    note->registerUserName();
    m_notes->beginMacro(local("Join Notes"));
    setActiveNote(nullptr);
    m_notes->removeNote(other, local("Remove Note"));
    m_notes->removeNote(active, local("Remove Note"));
    m_notes->addNote(note, page, local("Add Note"));
    m_notes->endMacro();
    return note;
}

bool NoteLayer::mousePress(const PdfPointer& pointer)
{
    QMouseEvent* event = pointer.event;
    m_pendingPick.reset();
    if (!event || event->button() != Qt::LeftButton || !m_notes)
        return false;
    m_view.setFocus();
    m_pressPoint = event->position();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (m_tool == Tool::Select) {
        m_view.clearSelection();
        if (pointer.page < 0)
            return true;
        AreaDrag drag;
        drag.press = pointer.point;
        drag.existed = !m_selectionRect.isEmpty() && m_selectionPage == pointer.page;
        if (m_selectionPage != pointer.page && m_selectionPage >= 0) {
            update(m_selectionPage, pageBox(m_selectionPage));
            m_selectionRect = {};
        }
        m_selectionPage = pointer.page;
        drag.mask =
            drag.existed ? resizeHandleForPoint(pointer.point, m_selectionRect, 4 / scale()) : kNoEdge;
        if (drag.mask == kNoEdge && !pointInRect(pointer.point, m_selectionRect)) {
            m_selectionRect = QRectF(pointer.point, QSizeF(0, 0));
            drag.mask = kRightEdge | kBottomEdge;
            drag.existed = false;
            update(m_selectionPage, pageBox(m_selectionPage));
        }
        drag.initial = m_selectionRect;
        m_areaDrag = drag;
        return true;
    }
    if (std::shared_ptr<PdfNote> candidate = pick(pointer)) {
        const int page = pointer.nearestPage;
        const std::shared_ptr<PdfNote> active = m_active.lock();
        if (!canEdit()) {
            setActiveNote(candidate);
            return true;
        }
        if (modifiers & Qt::AltModifier && candidate->isMovable()) {
            std::shared_ptr<PdfNote> copy = PdfNote::fromProperties(candidate->properties(page));
            if (!copy)
                return true;
            copy->registerUserName();
            m_notes->addNote(copy, page, local("Add Note"));
            setActiveNote(copy);
            return startDrag(pointer, copy, false);
        }
        if (modifiers & Qt::ShiftModifier && active && candidate != active &&
            m_notes->pageOf(active.get()) == page && active->kind() == candidate->kind()) {
            if (std::shared_ptr<PdfNote> join = joined(active, candidate, page)) {
                setActiveNote(join);
                return true;
            }
        }
        if (candidate->isMarkup() && m_tool == Tool::Text) {
            // A press on a highlight that drags selects its text instead.
            m_pendingPick = candidate;
            return false;
        }
        setActiveNote(candidate);
        if (candidate->isMovable())
            return startDrag(pointer, candidate, false);
        return true;
    }
    if (m_tool == Tool::Note && canEdit() && pointer.page >= 0 && !isMarkupKind(m_kind)) {
        setActiveNote(nullptr);
        m_view.clearSelection();
        return startDrag(pointer, nullptr, true);
    }
    setActiveNote(nullptr);
    if (modifiers == Qt::NoModifier && isBlank(pointer) && (m_tool == Tool::Text || isMarkupKind(m_kind))) {
        m_view.clearSelection();
        m_handScroll = event->position().toPoint();
        m_scrollAtPress = {m_view.horizontalScrollBar()->value(), m_view.verticalScrollBar()->value()};
        m_view.viewport()->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    return false;
}

bool NoteLayer::startDrag(const PdfPointer& pointer, std::shared_ptr<PdfNote> note, bool isNew)
{
    Drag drag;
    drag.page = pointer.nearestPage;
    drag.press = pointer.point;
    drag.isNew = isNew;
    const QPointF r(std::round(pointer.point.x()), std::round(pointer.point.y()));
    if (isNew) {
        if (m_kind == NoteKind::Text) {
            note = newNote(NoteKind::Text, drag.page, QRectF(r.x() - 12, r.y() - 12, 24, 24), QString());
            m_notes->insertNote(note, drag.page, m_notes->notes(drag.page).size());
            m_active = note;
            drag.moved = true;
        } else if (m_kind == NoteKind::Line) {
            // Drawn from where the press was to where the mouse goes: its end, and its arrow, follow it.
            drag.mask = kRightEdge;
            drag.start = drag.end = r;
        } else if (m_kind == NoteKind::Ink) {
            return true;
        } else {
            drag.mask = kRightEdge | kBottomEdge;
        }
    }
    if (note) {
        drag.note = note;
        drag.pageBefore = m_notes->pageOf(note.get());
        drag.before = note->data();
        if (!isNew)
            drag.mask = note->resizeHandle(pointer.point, scale());
        if (note->kind() == NoteKind::Line) {
            drag.start = note->pageStart();
            drag.end = note->pageEnd();
        }
        drag.offset = pointer.point - note->bounds().topLeft();
    } else {
        drag.pageBefore = drag.page;
    }
    m_drag = drag;
    m_dragPosition.reset();
    if (drag.mask == kNoEdge)
        m_autoScroll->start();
    return true;
}

bool NoteLayer::isBlank(const PdfPointer& pointer) const
{
    if (pointer.page < 0 || !m_view.document())
        return false;
    const QRectF around(pointer.point.x() - 40, pointer.point.y() - 50, 80, 100);
    return m_view.document()->textIn(pointer.page, around).isEmpty() && !pick(pointer);
}

bool NoteLayer::mouseMove(const PdfPointer& pointer)
{
    if (m_handScroll && pointer.event) {
        const QPoint moved = pointer.event->position().toPoint() - *m_handScroll;
        m_view.horizontalScrollBar()->setValue(m_scrollAtPress.x() - moved.x());
        m_view.verticalScrollBar()->setValue(m_scrollAtPress.y() - moved.y());
        return true;
    }
    if (m_areaDrag) {
        areaStep(pointer);
        return true;
    }
    if (m_drag) {
        if (m_drag->mask == kNoEdge && pointer.event) {
            m_dragPosition = pointer.event->position();
            if (autoScroll(*m_dragPosition)) {
                dragStep(m_view.pointerAt(*m_dragPosition, pointer.event));
                return true;
            }
        }
        dragStep(pointer);
        return true;
    }
    if (pointer.event && (pointer.event->buttons() & Qt::LeftButton)) {
        if ((pointer.event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            m_pendingPick.reset();
        return false;
    }
    // Where the notes have nothing to show, the view sets its own cursor.
    return setCursorFor(pointer);
}

void NoteLayer::dragStep(const PdfPointer& pointer)
{
    Drag& drag = *m_drag;
    if (!drag.note) {
        // A new note is made once the mouse moves.
        const QRectF start(std::round(drag.press.x()) - 4, std::round(drag.press.y()) - 4, kMinimumSize,
                           kMinimumSize);
        drag.note = newNote(m_kind, drag.page, start, QString());
        if (!drag.note)
            return;
        m_notes->insertNote(drag.note, drag.page, m_notes->notes(drag.page).size());
        drag.before = drag.note->data();
        drag.pageBefore = drag.page;
        m_active = drag.note;
        if (m_kind == NoteKind::Line) {
            NoteData data = drag.note->data();
            data.startPoint = drag.start - start.topLeft();
            data.endPoint = drag.end - start.topLeft();
            drag.note->setData(data);
        }
        drag.offset = drag.press - start.topLeft();
        drag.before = drag.note->data();
    }
    const QRectF old = drag.note->displayRect();
    const int oldPage = m_notes->pageOf(drag.note.get());
    drag.moved = true;
    if (drag.mask == kNoEdge)
        moveStep(pointer);
    else if (drag.note->kind() == NoteKind::Line)
        lineStep(pointer);
    else
        resizeStep(pointer);
    const int page = m_notes->pageOf(drag.note.get());
    const double margin = 4 / scale();
    if (page == oldPage) {
        update(page, old.united(drag.note->displayRect()).adjusted(-margin, -margin, margin, margin));
    } else {
        update(oldPage, old.adjusted(-margin, -margin, margin, margin));
        update(page, drag.note->displayRect().adjusted(-margin, -margin, margin, margin));
    }
}

bool NoteLayer::autoScroll(QPointF position)
{
    const QRect shown = m_view.viewport()->rect();
    const auto beyond = [](double at, int first, int last) {
        return at < first ? int(std::floor(at - first)) : at > last ? int(std::ceil(at - last)) : 0;
    };
    const int dx = beyond(position.x(), shown.left(), shown.right());
    const int dy = beyond(position.y(), shown.top(), shown.bottom());
    QScrollBar& horizontal = *m_view.horizontalScrollBar();
    QScrollBar& vertical = *m_view.verticalScrollBar();
    const QPoint before(horizontal.value(), vertical.value());
    horizontal.setValue(horizontal.value() + dx);
    vertical.setValue(vertical.value() + dy);
    return QPoint(horizontal.value(), vertical.value()) != before;
}

void NoteLayer::autoScrollStep()
{
    if (!m_drag || m_drag->mask != kNoEdge) {
        m_autoScroll->stop();
        return;
    }
    if (m_dragPosition && m_drag->note && autoScroll(*m_dragPosition))
        dragStep(m_view.pointerAt(*m_dragPosition));
}

void NoteLayer::moveStep(const PdfPointer& pointer)
{
    Drag& drag = *m_drag;
    const int page = pointer.nearestPage;
    if (page < 0)
        return;
    if (page != m_notes->pageOf(drag.note.get())) {
        m_notes->takeNote(drag.note);
        m_notes->insertNote(drag.note, page, m_notes->notes(page).size());
        drag.page = page;
        if (m_editor)
            placeEditor();
    }
    const QRectF bounds = drag.note->bounds();
    const QPointF origin(std::round(pointer.point.x() - drag.offset.x()),
                         std::round(pointer.point.y() - drag.offset.y()));
    const QRectF moved = constrainRect(QRectF(origin, bounds.size()), pageBox(page));
    NoteData data = drag.note->data();
    data.bounds = moved;
    drag.note->setData(data);
}

void NoteLayer::resizeStep(const PdfPointer& pointer)
{
    Drag& drag = *m_drag;
    const QRectF initial = drag.isNew ? QRectF(std::round(drag.press.x()), std::round(drag.press.y()), 0, 0)
                                      : drag.before.bounds;
    const QRectF page = pageBox(drag.page);
    const QPointF d = pointer.point - drag.press;
    int& mask = drag.mask;
    if (initial.size().isNull())
        mask = (d.y() > 0 ? kTopEdge : kBottomEdge) | (d.x() >= 0 ? kRightEdge : kLeftEdge);
    const double x = initial.x(), y = initial.y(), w = initial.width(), h = initial.height();
    QRectF r = initial;
    const bool square = pointer.event && (pointer.event->modifiers() & Qt::ShiftModifier);
    if (!square) {
        const auto axis = [](double origin, double size, double delta, bool low, bool high, double min,
                             double max) {
            if (high) {
                double grown = origin + size + delta > max ? max - origin : size + delta;
                return std::pair(origin, std::max(grown, kMinimumSize));
            }
            if (low) {
                const double moved = std::max(origin + delta, min);
                const double size2 = origin + size - moved;
                if (size2 < kMinimumSize)
                    return std::pair(origin + size - kMinimumSize, kMinimumSize);
                return std::pair(moved, size2);
            }
            return std::pair(origin, size);
        };
        const auto [nx, nw] =
            axis(x, w, d.x(), mask & kLeftEdge, mask & kRightEdge, page.left(), page.right());
        const auto [ny, nh] =
            axis(y, h, d.y(), mask & kBottomEdge, mask & kTopEdge, page.top(), page.bottom());
        r = QRectF(nx, ny, nw, nh);
    } else {
        const double w2 = mask & kRightEdge  ? std::max(kMinimumSize, w + d.x())
                          : mask & kLeftEdge ? std::max(kMinimumSize, w - d.x())
                                             : w;
        const double h2 = mask & kTopEdge      ? std::max(kMinimumSize, h + d.y())
                          : mask & kBottomEdge ? std::max(kMinimumSize, h - d.y())
                                               : h;
        const bool horizontal = mask & (kLeftEdge | kRightEdge), vertical = mask & (kBottomEdge | kTopEdge);
        double s = horizontal && vertical ? std::max(w2, h2) : horizontal ? w2 : h2;
        if (!(mask & kLeftEdge) && x + s > page.right())
            s = std::max(kMinimumSize, page.right() - x);
        if (mask & kLeftEdge && x + w - s < page.left())
            s = std::max(kMinimumSize, x + w - page.left());
        if (!(mask & kBottomEdge) && y + s > page.bottom())
            s = std::max(kMinimumSize, page.bottom() - y);
        if (mask & kBottomEdge && y + h - s < page.top())
            s = std::max(kMinimumSize, y + h - page.top());
        r = QRectF(mask & kLeftEdge ? x + w - s : x, mask & kBottomEdge ? y + h - s : y, s, s);
    }
    NoteData data = drag.note->data();
    data.bounds = integralRect(r);
    drag.note->setData(data);
}

void NoteLayer::lineStep(const PdfPointer& pointer)
{
    Drag& drag = *m_drag;
    const bool movesStart = drag.mask & kLeftEdge;
    QPointF moving = (movesStart ? drag.start : drag.end) + (pointer.point - drag.press);
    moving = constrainPointInRect(moving, pageBox(drag.page));
    moving = QPointF(std::floor(moving.x()), std::floor(moving.y()));
    const QPointF other = movesStart ? drag.end : drag.start;
    if (pointer.event && (pointer.event->modifiers() & Qt::ShiftModifier)) {
        QPointF d = moving - other;
        if (0.4 * std::abs(d.y()) > std::abs(d.x()))
            d.setX(0);
        else if (0.4 * std::abs(d.x()) > std::abs(d.y()))
            d.setY(0);
        else {
            const double k = std::min(std::abs(d.x()), std::abs(d.y()));
            d = QPointF(std::copysign(k, d.x()), std::copysign(k, d.y()));
        }
        moving = other + d;
    }
    const QPointF s = movesStart ? moving : other, e = movesStart ? other : moving;
    // The bounds hold both ends, with room for the line's width and its ends.
    const double pad = std::max(8.0, 3 * drag.note->lineWidth() + 4);
    double x0 = std::floor(std::min(s.x(), e.x())) - pad, y0 = std::floor(std::min(s.y(), e.y())) - pad;
    double width = std::ceil(std::max(s.x(), e.x()) - x0) + pad,
           height = std::ceil(std::max(s.y(), e.y()) - y0) + pad;
    NoteData data = drag.note->data();
    data.bounds = QRectF(x0, y0, width, height);
    data.startPoint = s - QPointF(x0, y0);
    data.endPoint = e - QPointF(x0, y0);
    drag.note->setData(data);
}

void NoteLayer::areaStep(const PdfPointer& pointer)
{
    AreaDrag& drag = *m_areaDrag;
    const QPointF d = pointer.point - drag.press;
    QRectF r = drag.initial;
    if (drag.mask == kNoEdge) {
        r.translate(d);
    } else {
        double left = r.left(), right = r.right(), bottom = r.top(), top = r.bottom();
        if (drag.mask & kRightEdge)
            right += d.x();
        if (drag.mask & kLeftEdge)
            left += d.x();
        if (drag.mask & kTopEdge)
            top += d.y();
        if (drag.mask & kBottomEdge)
            bottom += d.y();
        r = QRectF(QPointF(left, bottom), QPointF(right, top)).normalized();
        if (pointer.event && (pointer.event->modifiers() & Qt::ShiftModifier)) {
            const double side = std::max(r.width(), r.height());
            r.setSize(QSizeF(side, side));
        }
    }
    const QRectF old = m_selectionRect;
    m_selectionRect = intersectionRect(r, pageBox(m_selectionPage));
    const double m = 6 / scale();
    update(m_selectionPage, old.united(m_selectionRect).adjusted(-m, -m, m, m));
    update(m_selectionPage, pageBox(m_selectionPage));
}

bool NoteLayer::mouseRelease(const PdfPointer& pointer)
{
    if (m_handScroll) {
        m_handScroll.reset();
        setCursorFor(pointer);
        return true;
    }
    if (m_areaDrag) {
        m_areaDrag.reset();
        if (m_selectionRect.isEmpty()) {
            m_selectionRect = {};
            if (m_selectionPage >= 0)
                update(m_selectionPage, pageBox(m_selectionPage));
            m_selectionPage = -1;
        }
        return true;
    }
    if (m_drag) {
        finishDrag();
        setCursorFor(pointer);
        return true;
    }
    if (const std::shared_ptr<PdfNote> pending = m_pendingPick.lock()) {
        m_pendingPick.reset();
        m_view.clearSelection();
        setActiveNote(pending);
        return true;
    }
    // Text selected with a markup tool becomes a note of it.
    if (m_tool == Tool::Note && isMarkupKind(m_kind) && canEdit() && !m_view.selection().isEmpty()) {
        const std::shared_ptr<PdfNote> active = m_active.lock();
        makeFromSelection(m_kind);
        m_view.clearSelection();
        (void)active;
    }
    return false;
}

void NoteLayer::finishDrag()
{
    m_autoScroll->stop();
    Drag drag = *std::exchange(m_drag, std::nullopt);
    if (!drag.note)
        return; // a click without moving makes nothing
    const int page = m_notes->pageOf(drag.note.get());
    if (drag.isNew) {
        // Drawn out raw; one step of undo adds it as it ends.
        m_notes->takeNote(drag.note);
        if (drag.moved)
            drag.note->autoUpdateString([&](const QRectF& r) { return m_view.document()->textIn(page, r); });
        m_notes->addNote(drag.note, page, local("Add Note"));
        setActiveNote(drag.note);
        if (drag.note->kind() == NoteKind::FreeText && m_tool == Tool::Note)
            editActiveNote();
        else if (drag.note->kind() == NoteKind::Text)
            openNoteWindow(drag.note, true);
        return;
    }
    if (!drag.moved)
        return;
    NoteData after = drag.note->data();
    PdfNote updated(after);
    updated.autoUpdateString([&](const QRectF& r) { return m_view.document()->textIn(page, r); });
    after = updated.data();
    // The drag showed the change; undo puts back where the note was.
    m_notes->editNote(drag.note, drag.pageBefore, drag.before, page, after, local("Edit Note"));
}

bool NoteLayer::mouseDoubleClick(const PdfPointer& pointer)
{
    if (!m_notes || !pointer.event || pointer.event->button() != Qt::LeftButton)
        return false;
    const std::shared_ptr<PdfNote> note = pick(pointer);
    if (!note)
        return false;
    setActiveNote(note);
    editActiveNote();
    return true;
}

bool NoteLayer::keyPress(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_active.lock()) {
        removeActiveNote();
        return true;
    }
    if (event->key() == Qt::Key_Escape && m_active.lock()) {
        setActiveNote(nullptr);
        return true;
    }
    return false;
}

// Cursors

bool NoteLayer::setCursorFor(const PdfPointer& pointer)
{
    QWidget* viewport = m_view.viewport();
    const auto resizeCursor = [&](int mask, int rotation) -> std::optional<Qt::CursorShape> {
        const bool upright = rotation % 180 == 0;
        switch (mask) {
        case kLeftEdge:
        case kRightEdge: return upright ? Qt::SizeHorCursor : Qt::SizeVerCursor;
        case kBottomEdge:
        case kTopEdge: return upright ? Qt::SizeVerCursor : Qt::SizeHorCursor;
        case kLeftEdge | kBottomEdge:
        case kRightEdge | kTopEdge: return upright ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
        case kRightEdge | kBottomEdge:
        case kLeftEdge | kTopEdge: return upright ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        default: return std::nullopt;
        }
    };
    if (!m_notes || pointer.nearestPage < 0 ||
        (pointer.event && pointer.event->modifiers() & Qt::ControlModifier)) {
        viewport->unsetCursor();
        return false;
    }
    const int rotation = m_view.document() ? m_view.document()->rotation(pointer.nearestPage) : 0;
    if (m_tool == Tool::Select) {
        const int mask = resizeHandleForPoint(pointer.point, m_selectionRect, 4 / scale());
        if (const auto shape =
                m_selectionPage == pointer.nearestPage ? resizeCursor(mask, rotation) : std::nullopt)
            viewport->setCursor(*shape);
        else if (pointer.page < 0)
            viewport->setCursor(Qt::OpenHandCursor);
        else if (m_selectionPage == pointer.page && pointInRect(pointer.point, m_selectionRect))
            viewport->setCursor(Qt::OpenHandCursor);
        else
            viewport->setCursor(Qt::CrossCursor);
        return true;
    }
    const std::shared_ptr<PdfNote> active = m_active.lock();
    if (active && canEdit() && m_notes->pageOf(active.get()) == pointer.nearestPage) {
        if (const auto shape = active->isResizable()
                                   ? resizeCursor(active->resizeHandle(pointer.point, scale()), rotation)
                                   : std::nullopt) {
            viewport->setCursor(*shape);
            return true;
        }
        if (active->isMovable() && active->hitTest(pointer.point)) {
            viewport->setCursor(Qt::OpenHandCursor);
            return true;
        }
    }
    const bool blank = pointer.event && pointer.event->modifiers() == Qt::NoModifier && isBlank(pointer);
    if (m_tool == Tool::Note && canEdit() && pointer.page >= 0 && !(isMarkupKind(m_kind) && blank))
        viewport->setCursor(noteToolCursor(m_kind));
    else if (pick(pointer))
        viewport->setCursor(Qt::ArrowCursor);
    else if ((m_tool == Tool::Text || isMarkupKind(m_kind)) && blank)
        viewport->setCursor(Qt::OpenHandCursor);
    else
        return false;
    return true;
}

// Commands

void NoteLayer::handleCommandsOn(QObject& owner)
{
    registerCommands(CommandTarget::of(&owner));
}

void NoteLayer::registerCommands(CommandTarget& target)
{
    const auto describeTool = [this](std::optional<NoteKind> kind) {
        return [this, kind](CommandState& state) {
            // A read-only library leaves every tool off, the text tool too; text can still be selected. Notes
            // that are hidden take none.
            state.enabled = m_view.document() && !isReadOnly() && (!kind || !m_hideNotes);
            state.checked = state.enabled && isToolOn(kind);
        };
    };
    target.handle(kPdfTextTool, [this] { chooseTool(std::nullopt); }, describeTool(std::nullopt));
    target.handle(
        kPdfSelectTool, [this] { setToolMode(m_tool == Tool::Select ? Tool::Text : Tool::Select); },
        [this](CommandState& state) {
            state.enabled = m_view.document() && !isReadOnly();
            state.checked = state.enabled && m_tool == Tool::Select;
        });
    for (const ToolRow& row : kTools)
        target.handle(*row.command, [this, kind = row.kind] { chooseTool(kind); }, describeTool(row.kind));

    const auto hasTarget = [this](bool (*fits)(NoteKind)) {
        if (isReadOnly() || !m_view.document())
            return false;
        if (const std::shared_ptr<PdfNote> active = m_active.lock())
            return fits(active->kind());
        const std::optional<NoteKind> tool = currentTool();
        return tool && fits(*tool);
    };
    const auto shownKind = [this]() -> std::optional<NoteKind> {
        if (const std::shared_ptr<PdfNote> active = m_active.lock())
            return active->kind();
        return currentTool();
    };
    // The colour that the menu ticks and the button's swatch shows: the chosen note's, else the tool's.
    const auto shownColor = [this, shownKind] {
        if (const std::shared_ptr<PdfNote> active = m_active.lock())
            return active->kind() == NoteKind::FreeText ? active->data().fontColor : active->data().color;
        const std::optional<NoteKind> kind = shownKind();
        return kind ? NoteSettings::color(NoteSettings::colorKey(*kind)) : QColor();
    };
    // The fill: whether there is one, and its colour (invalid for a note that can't have one).
    const auto shownFill = [this, shownKind]() -> std::pair<bool, QColor> {
        if (const std::shared_ptr<PdfNote> active = m_active.lock()) {
            const QColor interior = active->data().interiorColor;
            return {interior.isValid() && interior.alpha() > 0,
                    hasShape(active->kind()) ? interior : QColor()};
        }
        if (const std::optional<NoteKind> kind = shownKind(); kind && hasShape(*kind))
            return {NoteSettings::boolean(NoteSettings::key(*kind, "Fill")),
                    NoteSettings::color(NoteSettings::key(*kind, "InteriorColor"))};
        return {false, QColor()};
    };
    target.handleSubmenu(
        kPdfNoteColor,
        [this, shownColor] {
            std::vector<MenuEntry> entries;
            const QColor current = shownColor();
            for (const NamedColor& named : kColors)
                entries.push_back({local(named.title), [this, color = named.color] { applyColor(color); },
                                   true, current.isValid() && current.rgb() == named.color.rgb(),
                                   named.icon});
            // The panel starts from the colour in use, as the menu's tick shows it.
            entries.push_back({local("Other Colour…"), [this, current] {
                                   const QColor chosen = QColorDialog::getColor(
                                       current.isValid() ? current : QColor(Qt::red), m_view.window());
                                   if (chosen.isValid())
                                       applyColor(chosen);
                               }});
            return entries;
        },
        [this, hasTarget, shownColor](CommandState& state) {
            state.enabled = hasTarget([](NoteKind) { return true; });
            // A note tool's colour, or the rainbow while the text or select tool is on; an empty swatch where
            // nothing can be coloured.
            if (const QColor color = shownColor(); state.enabled && color.isValid())
                state.icon = swatch(color);
            else if (m_view.document() && !isReadOnly())
                state.icon = rainbowSwatch();
            else
                state.icon = swatch(Qt::transparent);
        });
    target.handleSubmenu(
        kPdfNoteFill,
        [this, shownFill] {
            auto [fills, interior] = shownFill();
            if (!interior.isValid() || interior.alpha() == 0)
                interior = Qt::green;
            return std::vector<MenuEntry>{{local("No Fill"), [this] { applyFill({}); }, true, !fills},
                                          {local("Fill Colour…"),
                                           [this, interior] {
                                               const QColor chosen =
                                                   QColorDialog::getColor(interior, m_view.window());
                                               if (chosen.isValid())
                                                   applyFill(chosen);
                                           },
                                           true, fills}};
        },
        [hasTarget, shownFill](CommandState& state) {
            state.enabled = hasTarget(hasShape);
            if (const QColor interior = shownFill().second;
                state.enabled && interior.isValid() && interior.alpha() > 0)
                state.icon = swatch(interior);
        });
    target.handleSubmenu(
        kPdfNoteLineWidth,
        [this, shownKind] {
            std::vector<MenuEntry> entries;
            double current = 0;
            if (const std::shared_ptr<PdfNote> active = m_active.lock())
                current = active->lineWidth();
            else if (const std::optional<NoteKind> kind = shownKind())
                current = NoteSettings::real(NoteSettings::key(*kind, "LineWidth"));
            for (const int width : {1, 2, 3, 4, 5, 10, 15})
                entries.push_back({local("%1 pt").arg(width), [this, width] { applyLineWidth(width); }, true,
                                   static_cast<int>(current) == width});
            return entries;
        },
        [hasTarget](CommandState& state) { state.enabled = hasTarget(hasShape); });
    target.handleSubmenu(
        kPdfNoteLineStyle,
        [this, shownKind] {
            int current = 0;
            if (const std::shared_ptr<PdfNote> active = m_active.lock())
                current = active->borderStyle();
            else if (const std::optional<NoteKind> kind = shownKind())
                current = static_cast<int>(NoteSettings::real(NoteSettings::key(*kind, "LineStyle")));
            return std::vector<MenuEntry>{
                {local("Solid"), [this] { applyLineStyle(0); }, true, current == 0},
                {local("Dashed"), [this] { applyLineStyle(1); }, true, current == 1}};
        },
        [hasTarget](CommandState& state) { state.enabled = hasTarget(hasShape); });
    target.handleSubmenu(
        kPdfNoteLineEnds,
        [this] {
            std::pair<int, int> current{0, 0};
            if (const std::shared_ptr<PdfNote> active = m_active.lock())
                current = {active->data().startLineStyle, active->data().endLineStyle};
            else
                current = {static_cast<int>(NoteSettings::real("LineNoteStartLineStyle")),
                           static_cast<int>(NoteSettings::real("LineNoteEndLineStyle"))};
            const auto entry = [&](const char* title, int start, int end) {
                return MenuEntry{local(title), [this, start, end] { applyLineEnds(start, end); }, true,
                                 current == std::pair(start, end)};
            };
            return std::vector<MenuEntry>{entry("No Arrows", 0, 0), entry("Arrow at the End", 0, 5),
                                          entry("Arrows at Both Ends", 5, 5)};
        },
        [hasTarget](CommandState& state) {
            state.enabled = hasTarget([](NoteKind kind) { return kind == NoteKind::Line; });
        });
    target.handle(
        kPdfNoteFont,
        [this] {
            QFont current = NoteSettings::font(NoteSettings::kFreeTextFont).value_or(QFont());
            if (const std::shared_ptr<PdfNote> active = m_active.lock())
                current = active->data().font;
            else if (currentTool() == NoteKind::Text)
                current = NoteSettings::font(NoteSettings::kStickyNoteFont).value_or(QFont());
            bool chosen = false;
            const QFont font = QFontDialog::getFont(&chosen, current, m_view.window());
            if (chosen)
                applyFont(font);
        },
        [hasTarget](CommandState& state) {
            state.enabled = hasTarget([](NoteKind kind) { return kind == NoteKind::FreeText; });
        });
    target.handle(
        kPdfAddNote, [this] { addStickyNote(); }, [this] { return canEdit() && m_view.document(); });
}

void NoteLayer::registerEditCommands(CommandTarget& target)
{
    target.handle(
        kEditCopy,
        [this] {
            if (!copy())
                m_view.copySelection();
        },
        [this] {
            return m_view.document() && (!m_view.selection().isEmpty() || copiedNote() ||
                                         (m_tool == Tool::Select && !m_selectionRect.isEmpty()));
        });
    target.handle(
        kEditDelete, [this] { removeActiveNote(); }, [this] { return activeNote() && !isReadOnly(); });
    target.handle(
        kEditUndo, [this] { m_notes->undoStack().undo(); },
        [this](CommandState& state) {
            state.enabled = m_notes && !isReadOnly() && m_notes->undoStack().canUndo();
            if (state.enabled)
                state.title = local("Undo %1").arg(m_notes->undoStack().undoText());
        });
    target.handle(
        kEditRedo, [this] { m_notes->undoStack().redo(); },
        [this](CommandState& state) {
            state.enabled = m_notes && !isReadOnly() && m_notes->undoStack().canRedo();
            if (state.enabled)
                state.title = local("Redo %1").arg(m_notes->undoStack().redoText());
        });
}
