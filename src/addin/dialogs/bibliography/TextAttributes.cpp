/*
 * Reads the character format of an editor's selection as one value and writes such a value back.
 * textAttributes merges the formats of the selected characters with |=, and setTextAttributes
 * skips whatever is mixed, so a caller can read, change one attribute and write without flattening
 * the others.
 */
#include "addin/dialogs/bibliography/TextAttributes.h"

#include <QTextEdit>

namespace {

constexpr Qt::CheckState TextAttributes::* kStates[] = {&TextAttributes::bold, &TextAttributes::italic,
                                                        &TextAttributes::underline};

TextAttributes attributesOf(const QTextCharFormat& format, const QFont& base)
{
    // What the format leaves unset is filled in from the editor's default font.
    const QFont font = format.font().resolve(base);
    const auto state = [](bool on) { return on ? Qt::Checked : Qt::Unchecked; };
    return {font.family(), font.pointSize(), state(font.bold()), state(font.italic()),
            state(font.underline())};
}

} // namespace

// Once mixed, an attribute stays so: an empty name, 0 or PartiallyChecked either equals the other
// side or differs from it and is set to mixed again.
TextAttributes& TextAttributes::operator|=(const TextAttributes& other)
{
    if (fontName != other.fontName)
        fontName.clear();
    if (fontSize != other.fontSize)
        fontSize = 0;
    for (const auto state : kStates) {
        if (this->*state != other.*state)
            this->*state = Qt::PartiallyChecked;
    }
    return *this;
}

TextAttributes textAttributes(const QTextEdit& editor)
{
    const QFont base = editor.document()->defaultFont();
    const QTextCursor selection = editor.textCursor();
    if (!selection.hasSelection())
        return attributesOf(editor.currentCharFormat(), base);

    // A cursor has the format of the character before it.
    const auto before = [&](int position) {
        QTextCursor cursor = selection;
        cursor.setPosition(position);
        return attributesOf(cursor.charFormat(), base);
    };
    TextAttributes merged = before(selection.selectionEnd());
    // With characters 3 to 5 selected, the start is 3 and the end 6: position 6 is read above, 4
    // and 5 here. Position 3 is left out, as it has the format of the character before the
    // selection.
    for (int position = selection.selectionStart() + 1; position < selection.selectionEnd(); ++position)
        merged |= before(position);
    return merged;
}

void setTextAttributes(QTextEdit& editor, const TextAttributes& attributes)
{
    // A font or size that wasn't changed goes on following the editor's.
    const TextAttributes old = textAttributes(editor);
    QTextCharFormat format;
    if (!attributes.fontName.isEmpty() && attributes.fontName != old.fontName)
        format.setFontFamilies({attributes.fontName});
    if (attributes.fontSize != 0 && attributes.fontSize != old.fontSize)
        format.setFontPointSize(attributes.fontSize);
    if (attributes.bold != Qt::PartiallyChecked)
        format.setFontWeight(attributes.bold == Qt::Checked ? QFont::Bold : QFont::Normal);
    if (attributes.italic != Qt::PartiallyChecked)
        format.setFontItalic(attributes.italic == Qt::Checked);
    if (attributes.underline != Qt::PartiallyChecked)
        format.setFontUnderline(attributes.underline == Qt::Checked);
    // Merging touches only the properties set above; the rest of each character's format remains.
    editor.mergeCurrentCharFormat(format);
}
