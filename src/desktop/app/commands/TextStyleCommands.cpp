/*
 * Offers font, size and face commands for the focused edit, provided that it accepts rich text. A
 * command describes its change as a function on a TextStyle and hands it to changeStyle, which
 * applies it to each run of the selection or, without a selection, to what is typed next. Ticks
 * and toggles go by currentStyle, a single style even when the selection mixes several.
 */
#include "desktop/app/commands/TextStyleCommands.h"

#include "desktop/app/commands/FocusedEdit.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QFontDatabase>
#include <QTextEdit>

namespace {

using enum Command::Kind;

constexpr Command kFont{"edit.font", "F&ont", "", "", Submenu};
constexpr Command kSize{"edit.size", "Si&ze", "", "", Submenu};
constexpr Command kPlain{"edit.plain", "&Plain", "Ctrl+T"};
constexpr Command kSymbol{"edit.symbol", "Sy&mbol Font", "", "format-text-symbol", Toggle};

constexpr struct {
    Command command;
    std::uint16_t face;
} kFaces[] = {
    {{"edit.bold", "&Bold", "Ctrl+B", "format-text-bold", Toggle}, Face::Bold},
    {{"edit.italic", "&Italic", "Ctrl+I", "format-text-italic", Toggle}, Face::Italic},
    {{"edit.underline", "&Underline", "Ctrl+U", "format-text-underline", Toggle}, Face::Underline},
    {{"edit.superscript", "Supe&rscript", "Ctrl+Shift+H", "format-text-superscript", Toggle},
     Face::Superscript},
    {{"edit.subscript", "&Subscript", "Ctrl+Shift+L", "format-text-subscript", Toggle}, Face::Subscript},
};

// The two faces that exclude each other; toggleFace clears both before it sets one.
constexpr std::uint16_t kScripts = Face::Superscript | Face::Subscript;
constexpr std::uint16_t kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 24, 36};
constexpr std::wstring_view kSymbolFont = L"Symbol";

// An edit for plain text counts as none, which turns off the commands that check for this one.
QTextEdit* styledEdit()
{
    auto* edit = focusedEdit<QTextEdit>();
    return edit && edit->acceptRichText() ? edit : nullptr;
}

// That of the selection's end, or of what is typed next.
TextStyle currentStyle()
{
    QTextEdit* edit = styledEdit();
    if (!edit)
        return {};
    // Has the command states worked out again when the format at the cursor changes. This function
    // runs many times for the same edit, and without UniqueConnection each run would add one more
    // connection.
    QObject::connect(edit, &QTextEdit::currentCharFormatChanged, &CommandRouter::shared(),
                     &CommandRouter::invalidate, Qt::UniqueConnection);
    return AttributesToSE(edit->currentCharFormat(), edit->document()->defaultFont());
}

// Run by run, so that each keeps the rest of its style.
void changeStyle(const std::function<void(TextStyle&)>& change)
{
    QTextEdit* edit = styledEdit();
    if (!edit)
        return;
    // Takes the style by value, so that each run starts from its own style and not from the
    // outcome of the run before.
    const auto changed = [&](TextStyle style) {
        change(style);
        return CharFormatOf(style);
    };
    QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection())
        return edit->setCurrentCharFormat(changed(currentStyle()));

    // Start and runs are both taken before the loop, whose first setPosition drops the selection.
    int at = cursor.selectionStart();
    const CStyledString selected = SelectedStyledText(cursor);
    // One step for Undo, however many runs there are.
    cursor.beginEditBlock();
    selected.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        cursor.setPosition(at);
        // The cursor counts UTF-16 units, while a run counts wide characters, and these differ
        // where wchar_t has 32 bits. A run of 3 with one character beyond U+FFFF is then 4 units
        // long; adding 3 would shift every later run.
        at += ToUtf16Offset(run, static_cast<int>(run.size()));
        cursor.setPosition(at, QTextCursor::KeepAnchor);
        cursor.setCharFormat(changed(style));
    });
    cursor.endEditBlock();
}

// Whether to add or remove is settled once, from the current style, so all runs of a mixed
// selection end up alike. With bold and superscript on, choosing subscript clears both script bits
// and adds its own, which leaves bold and subscript; choosing it again leaves only bold.
void toggleFace(std::uint16_t face)
{
    const std::uint16_t replaced = face & kScripts ? kScripts : face;
    const std::uint16_t added = currentStyle().face & face ? Face::Plain : face;
    changeStyle([=](TextStyle& style) { style.face = (style.face & ~replaced) | added; });
}

void setFont(FontName font)
{
    changeStyle([=](TextStyle& style) { style.font = font; });
}

std::vector<MenuEntry> fontEntries()
{
    const FontName current = currentStyle().font;
    const auto entry = [&](const QString& title, FontName font) {
        return MenuEntry{.title = title, .run = [font] { setFont(font); }, .checked = font == current};
    };
    // An empty FontName stands for the plain font, and this entry is ticked when the current style
    // has no font of its own.
    MenuEntry plain = entry(qLocalString("&Plain Font"), {});
    // This title marks its access key with an ampersand. The family names below come from the
    // system and aren't flagged so.
    plain.titleHasKey = true;
    std::vector<MenuEntry> entries = {plain, {}};
    // Only families that support Latin writing are listed.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin))
        entries.push_back(entry(family, FontName(family.toStdWString())));
    return entries;
}

// Size 0 stands for the plain size. A current size that isn't in kSizes, such as 13, leaves every
// entry without a tick.
std::vector<MenuEntry> sizeEntries()
{
    const auto entry = [](const QString& title, std::uint16_t size) {
        return MenuEntry{.title = title,
                         .run = [size] { changeStyle([size](TextStyle& style) { style.size = size; }); },
                         .checked = size == currentStyle().size};
    };
    MenuEntry plain = entry(qLocalString("&Plain Size"), 0);
    plain.titleHasKey = true;
    std::vector<MenuEntry> entries = {plain, {}};
    for (const std::uint16_t size : kSizes)
        entries.push_back(entry(QString::number(size), size));
    return entries;
}

} // namespace

void TextStyleCommands::initialize()
{
    CommandTarget& commands = CommandTarget::of(qApp);
    const auto needsStyledText = [](CommandState& state) { state.enabled = styledEdit() != nullptr; };
    commands.handleSubmenu(kFont, fontEntries, needsStyledText);
    commands.handleSubmenu(kSize, sizeEntries, needsStyledText);
    // Clears the faces only; font and size stay as they are.
    commands.handle(
        kPlain, [] { changeStyle([](TextStyle& style) { style.face = Face::Plain; }); }, needsStyledText);
    // Choosing it a second time goes back to the plain font, not to the font that the text had
    // before.
    commands.handle(
        kSymbol,
        [] { setFont(currentStyle().font.text() == kSymbolFont ? FontName() : FontName(kSymbolFont)); },
        [=](CommandState& state) {
            needsStyledText(state);
            state.checked = currentStyle().font.text() == kSymbolFont;
        });
    for (const auto& [command, face] : kFaces) {
        commands.handle(command, std::bind_front(toggleFace, face), [=](CommandState& state) {
            needsStyledText(state);
            state.checked = currentStyle().face & face;
        });
    }
}
