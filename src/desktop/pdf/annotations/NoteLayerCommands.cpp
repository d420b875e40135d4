/*
 * Binds commands to the layer's methods: a registration hands a CommandTarget an action, or a
 * builder of submenu entries, together with a function that fills in whether the command is
 * enabled, ticked or drawn with an icon. What the appearance commands show comes from the active
 * note when there is one, and otherwise from the settings of the tool that is on. The lambdas
 * capture the layer and read its state when they run, not when they are registered, so a change of
 * note or tool needs no new registration. Choices made in a menu or dialog go back through the
 * apply methods. The swatch icons are drawn here too, and kept for reuse.
 */
#include "desktop/pdf/annotations/NoteLayer.h"

#include "desktop/pdf/annotations/NoteCommands.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "desktop/pdf/view/PdfView.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QIconEngine>
#include <QPainter>

#include <list>

// The tools and the appearance commands, and Copy, Delete, Undo and Redo on the view.

namespace {

QString local(const char* text)
{
    return Common::qLocalString(text);
}

// One row of the colour menu. The title stays untranslated here and goes through local() when the
// menu is built. An invalid text colour, the default, means that text takes the same colour as
// everything else.
struct NamedColor {
    const char* title;
    QColor color;
    const char* icon; // a swatch
    // What a text box's text takes of it, where that differs: a gray as pale as the fills' would leave
    // thin strokes of text hard to read.
    QColor text = {};
};

// The order here is the order in the menu. In eight bits Gray is 128 for a note and 102 for text,
// so the two can be told apart when the tick is set; the 0.5 and 0.501 of Orange and Purple both
// come to 128.
const NamedColor kColors[] = {
    {"Red", QColor::fromRgbF(1, 0, 0), "note-color-red"},
    {"Orange", QColor::fromRgbF(1, 0.5F, 0), "note-color-orange", QColor::fromRgbF(1, 0.501F, 0)},
    {"Yellow", QColor::fromRgbF(1, 1, 0), "note-color-yellow"},
    {"Green", QColor::fromRgbF(0, 1, 0), "note-color-green"},
    {"Blue", QColor::fromRgbF(0, 0, 1), "note-color-blue"},
    {"Purple", QColor::fromRgbF(0.5F, 0, 0.5F), "note-color-purple", QColor::fromRgbF(0.501F, 0, 0.501F)},
    {"Gray", QColor::fromRgbF(0.5F, 0.5F, 0.5F), "note-color-gray", QColor::fromRgbF(0.4F, 0.4F, 0.4F)},
    {"Black", QColor::fromRgbF(0, 0, 0), "note-color-black"}};

// A colour's swatch, 24 by 12, drawn at the pixel ratio of the screen that shows it, as a button asks for it,
// with an edge in the icons' colour, so that a dark swatch shows on a dark palette's toolbar.
class SwatchEngine : public QIconEngine {
public:
    explicit SwatchEngine(const QColor& color) : m_color(color) {}
    // The rainbow's, which says that a colour can be chosen, and for which note is still to say.
    SwatchEngine() : m_rainbow(true) {}

    // The largest size of two to one that fits: 24 by 24 gives 24 by 12, and 16 by 16 gives 16 by
    // 8.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return kSize.scaled(size, Qt::KeepAspectRatio);
    }
    // The pixmap takes the fitted size, not the one asked for, so paint() finds no margins to
    // leave. A new QPixmap holds undefined pixels, so it has to be cleared before it is painted
    // on.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(actualSize(size, mode, state));
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, pixmap.rect(), mode, state);
        return pixmap;
    }
    // Draws in a fixed space of 24 by 12 and lets the painter's transform fit it to the rectangle,
    // so edge, fill and gradient scale together. The painter belongs to the caller, hence the save
    // and restore around the changes.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QSize size = kSize.scaled(rect.size(), Qt::KeepAspectRatio);
        painter->save();
        // Centres the swatch in what the aspect ratio leaves over: in a rectangle of 32 by 32 it
        // is 32 by 16 and starts 8 down.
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
            // Spreads the eight colours evenly from 0 to 1, in steps of a seventh. The conversion
            // to double matters: whole-number division would put all but the last at 0.
            for (std::size_t i = 0; i < std::size(colors); ++i)
                rainbow.setColorAt(double(i) / (std::size(colors) - 1), colors[i]);
            painter->setBrush(rainbow);
        } else {
            painter->setBrush(m_color);
        }
        // A pen one unit wide is centred on the outline, so the half-unit inset keeps the edge
        // within the 24 by 12 instead of half outside it.
        painter->drawRect(QRectF(0.5, 0.5, kSize.width() - 1, kSize.height() - 1));
        painter->restore();
    }
    // QIcon asks for a copy when it detaches, and the caller owns it. The rainbow has no colour of
    // its own, so it needs its own constructor here.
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
    // Shared by all layers. The key is the eight-bit colour with its alpha, so a transparent
    // swatch is not taken for a black one.
    static std::list<std::pair<QRgb, QIcon>> made; // The one shown last at the front.
    const auto found = std::ranges::find(made, color.rgba(), &std::pair<QRgb, QIcon>::first);
    if (found != made.end())
        made.splice(made.begin(), made, found);
    else
        made.emplace_front(color.rgba(), QIcon(new SwatchEngine(color)));
    // A call adds one icon at most, so dropping one from the back is enough to return to 16. The
    // icon asked for is at the front by now and can't be the one dropped.
    if (made.size() > kKept)
        made.pop_back();
    return made.front().second;
}

QIcon rainbowSwatch()
{
    static const QIcon rainbow(new SwatchEngine);
    return rainbow;
}

} // namespace

void NoteLayer::handleCommandsOn(QObject& owner)
{
    registerCommands(CommandTarget::of(&owner));
}

// Registers what makes sense on the view as well as on a window or pane around it. The edit
// commands are left to registerEditCommands(), so that an owner other than the view keeps its own
// meaning of Copy or Undo.
void NoteLayer::registerCommands(CommandTarget& target)
{
    registerToolCommands(target);
    registerColorCommand(target);
    registerFillCommand(target);
    registerLineCommands(target);
    target.handle(
        kPdfNoteFont,
        [this] {
            // The dialog opens on the active note's font, and without one on a stored setting, or
            // on the application's default font where none is stored.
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
        [this](CommandState& state) {
            state.enabled = hasAppearanceTarget([](NoteKind kind) { return kind == NoteKind::FreeText; });
        });
    target.handle(
        kPdfAddNote, [this] { addStickyNote(); }, [this] { return canEdit() && m_view.document(); });
}

void NoteLayer::registerToolCommands(CommandTarget& target)
{
    // Makes the state function of one tool; no kind stands for the text tool. Hidden notes disable
    // the tools that have a kind, but not the text tool.
    const auto describeTool = [this](std::optional<NoteKind> kind) {
        return [this, kind](CommandState& state) {
            // A read-only library leaves every tool off, the text tool too; text can still be selected. Notes
            // that are hidden take none.
            state.enabled = m_view.document() && !isReadOnly() && (!kind || !m_hideNotes);
            state.checked = state.enabled && isToolOn(kind);
        };
    };
    target.handle(kPdfTextTool, [this] { chooseTool(std::nullopt); }, describeTool(std::nullopt));
    // Choosing the tool while it is on goes back to the text tool. Unlike the note tools, it stays
    // available while notes are hidden.
    target.handle(
        kPdfSelectTool, [this] { setToolMode(m_tool == Tool::Select ? Tool::Text : Tool::Select); },
        [this](CommandState& state) {
            state.enabled = m_view.document() && !isReadOnly();
            state.checked = state.enabled && m_tool == Tool::Select;
        });
    // The kind is copied into the lambda, which runs long after the loop's row is gone from scope.
    for (const NoteTool& row : kNoteTools)
        target.handle(*row.command, [this, kind = row.kind] { chooseTool(kind); }, describeTool(row.kind));
}

// An active note decides alone, even when a tool is on: with a text box active and the line tool
// on, Line Ends is disabled, because the note doesn't fit and the tool is not asked. The parameter
// is a plain function pointer, so only lambdas without captures can be passed.
bool NoteLayer::hasAppearanceTarget(bool (*fits)(NoteKind)) const
{
    if (isReadOnly() || !m_view.document())
        return false;
    if (const std::shared_ptr<PdfNote> active = m_active.lock())
        return fits(active->kind());
    const std::optional<NoteKind> tool = currentTool();
    return tool && fits(*tool);
}

std::optional<NoteKind> NoteLayer::shownKind() const
{
    if (const std::shared_ptr<PdfNote> active = m_active.lock())
        return active->kind();
    return currentTool();
}

// For a text box this is the colour of its text, which is what the colour menu's ticks are
// compared with. An invalid colour means that there is neither a note nor a note tool to show.
QColor NoteLayer::shownColor() const
{
    if (const std::shared_ptr<PdfNote> active = m_active.lock())
        return active->kind() == NoteKind::FreeText ? active->data().fontColor : active->data().color;
    const std::optional<NoteKind> kind = shownKind();
    return kind ? NoteSettings::color(NoteSettings::colorKey(*kind)) : QColor();
}

// The two parts are independent. A tool whose fill is off still reports its stored colour, so the
// fill dialog can start from it. For a note, an interior colour with alpha 0 counts as no fill.
std::pair<bool, QColor> NoteLayer::shownFill() const
{
    if (const std::shared_ptr<PdfNote> active = m_active.lock()) {
        const QColor interior = active->data().interiorColor;
        return {interior.isValid() && interior.alpha() > 0, hasShape(active->kind()) ? interior : QColor()};
    }
    if (const std::optional<NoteKind> kind = shownKind(); kind && hasShape(*kind))
        return {NoteSettings::boolean(NoteSettings::key(*kind, "Fill")),
                NoteSettings::color(NoteSettings::key(*kind, "InteriorColor"))};
    return {false, QColor()};
}

void NoteLayer::registerColorCommand(CommandTarget& target)
{
    target.handleSubmenu(
        kPdfNoteColor,
        [this] {
            std::vector<MenuEntry> entries;
            const QColor current = shownColor();
            const std::shared_ptr<PdfNote> active = m_active.lock();
            const bool text = active && active->kind() == NoteKind::FreeText;
            for (const NamedColor& named : kColors) {
                // The tick has to be compared with the shade a text box really gets: its gray text
                // is 102, and compared with the note gray of 128 it would never be ticked. Alpha
                // plays no part, as rgb() leaves it out.
                const QColor shade = text && named.text.isValid() ? named.text : named.color;
                entries.push_back({local(named.title), [this, named] { applyColor(named.color, named.text); },
                                   true, current.isValid() && current.rgb() == shade.rgb(), named.icon});
            }
            // The panel starts from the colour in use, as the menu's tick shows it.
            entries.push_back({local("Other Color…"), [this, current] {
                                   // A cancelled dialog returns an invalid colour, which must not
                                   // reach the note.
                                   const QColor chosen = QColorDialog::getColor(
                                       current.isValid() ? current : QColor(Qt::red), m_view.window());
                                   if (chosen.isValid())
                                       applyColor(chosen);
                               }});
            return entries;
        },
        [this](CommandState& state) {
            state.enabled = hasAppearanceTarget([](NoteKind) { return true; });
            // A note tool's colour, or the rainbow while the text or select tool is on; an empty swatch where
            // nothing can be coloured.
            if (const QColor color = shownColor(); state.enabled && color.isValid())
                state.icon = swatch(color);
            else if (m_view.document() && !isReadOnly())
                state.icon = rainbowSwatch();
            else
                state.icon = swatch(Qt::transparent);
        });
}

void NoteLayer::registerFillCommand(CommandTarget& target)
{
    target.handleSubmenu(
        kPdfNoteFill,
        [this] {
            auto [fills, interior] = shownFill();
            // Only a starting point for the dialog, which would otherwise open on an invalid or
            // fully transparent colour. Nothing turns green unless the user accepts it.
            if (!interior.isValid() || interior.alpha() == 0)
                interior = Qt::green;
            return std::vector<MenuEntry>{{local("No Fill"), [this] { applyFill({}); }, true, !fills},
                                          {local("Fill Color…"),
                                           [this, interior] {
                                               const QColor chosen =
                                                   QColorDialog::getColor(interior, m_view.window());
                                               if (chosen.isValid())
                                                   applyFill(chosen);
                                           },
                                           true, fills}};
        },
        [this](CommandState& state) {
            state.enabled = hasAppearanceTarget(hasShape);
            // Without a visible colour the icon is left as the state came in.
            if (const QColor interior = shownFill().second;
                state.enabled && interior.isValid() && interior.alpha() > 0)
                state.icon = swatch(interior);
        });
}

void NoteLayer::registerLineCommands(CommandTarget& target)
{
    const auto describe = [this](CommandState& state) { state.enabled = hasAppearanceTarget(hasShape); };
    target.handleSubmenu(
        kPdfNoteLineWidth,
        [this] {
            std::vector<MenuEntry> entries;
            // Zero matches none of the widths, so nothing is ticked when there is neither a note
            // nor a tool.
            double current = 0;
            if (const std::shared_ptr<PdfNote> active = m_active.lock())
                current = active->lineWidth();
            else if (const std::optional<NoteKind> kind = shownKind())
                current = NoteSettings::real(NoteSettings::key(*kind, "LineWidth"));
            // The current width is cut to a whole number for the tick: 2.5 ticks 2 pt, while 7
            // ticks nothing.
            for (const int width : {1, 2, 3, 4, 5, 10, 15})
                entries.push_back({local("%1 pt").arg(width), [this, width] { applyLineWidth(width); }, true,
                                   static_cast<int>(current) == width});
            return entries;
        },
        describe);
    target.handleSubmenu(
        kPdfNoteLineStyle,
        [this] {
            // 0 is solid and 1 dashed, the values the entries pass on; another value ticks
            // neither.
            int current = 0;
            if (const std::shared_ptr<PdfNote> active = m_active.lock())
                current = active->borderStyle();
            else if (const std::optional<NoteKind> kind = shownKind())
                current = static_cast<int>(NoteSettings::real(NoteSettings::key(*kind, "LineStyle")));
            return std::vector<MenuEntry>{
                {local("Solid"), [this] { applyLineStyle(0); }, true, current == 0},
                {local("Dashed"), [this] { applyLineStyle(1); }, true, current == 1}};
        },
        describe);
    registerLineEndsCommand(target);
}

void NoteLayer::registerLineEndsCommand(CommandTarget& target)
{
    target.handleSubmenu(
        kPdfNoteLineEnds,
        [this] {
            std::pair<int, int> current{0, 0};
            if (const std::shared_ptr<PdfNote> active = m_active.lock())
                current = {active->data().startLineStyle, active->data().endLineStyle};
            else
                current = {static_cast<int>(NoteSettings::real("LineNoteStartLineStyle")),
                           static_cast<int>(NoteSettings::real("LineNoteEndLineStyle"))};
            // Used only while the menu is being built, so it may refer to the local values; the
            // action inside outlives them and copies its two numbers. Both ends must match for a
            // tick: an arrow at the start alone, 5 and 0, ticks no entry.
            const auto entry = [&](const char* title, int start, int end) {
                return MenuEntry{local(title), [this, start, end] { applyLineEnds(start, end); }, true,
                                 current == std::pair(start, end)};
            };
            return std::vector<MenuEntry>{entry("No Arrows", 0, 0), entry("Arrow at the End", 0, 5),
                                          entry("Arrows at Both Ends", 5, 5)};
        },
        [this](CommandState& state) {
            state.enabled = hasAppearanceTarget([](NoteKind kind) { return kind == NoteKind::Line; });
        });
}

void NoteLayer::registerEditCommands(CommandTarget& target)
{
    target.handle(
        kEditCopy,
        [this] {
            // The layer's own content goes first; the view's text selection is copied only when
            // copy() reports that it had nothing.
            if (!copy())
                m_view.copySelection();
        },
        [this] {
            // The rectangle counts only while the select tool is on. Any one of the three sources
            // is enough, but none is without a document or where copying is not allowed.
            return m_view.document() && m_copies &&
                   (!m_view.selection().isEmpty() || copiedNote() ||
                    (m_tool == Tool::Select && !m_selectionRect.isEmpty()));
        });
    target.handle(
        kEditDelete, [this] { removeActiveNote(); }, [this] { return activeNote() && !isReadOnly(); });
    target.handle(
        kEditUndo, [this] { m_notes->undoStack().undo(); },
        [this](CommandState& state) {
            // The test for null comes first, as the rest reads the undo stack through m_notes. The
            // title names the operation only when there is one to undo, and otherwise stays as it
            // came in.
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
