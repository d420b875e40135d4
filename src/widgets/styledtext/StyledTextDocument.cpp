/*
 * Carries styled text into Qt's text documents and back. CharFormatOf and AttributesToSE translate
 * a style in either direction, leaving out what is the default; InsertStyledText writes run by run
 * with the first, and styledRange reads fragment by fragment with the second. Replacing a whole
 * text goes through InsertStyledText; reading a document, a selection or pasted HTML goes through
 * styledRange.
 */
#include "widgets/styledtext/StyledTextDocument.h"

#include "foundation/text/QtText.h"
#include "foundation/text/TidyText.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

CStyledString styledRange(const QTextDocument& document, int start, int end)
{
    const QFont baseFont = document.defaultFont();
    CStyledString result;
    // A block that begins right at the end is still visited, for the break before it: with "ab" at
    // 0 and "cd" at 3, the range 1 to 3 gives "b" and a CR, and nothing of "cd".
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        // A block's own character format is that of the break before it.
        if (block.position() > start)
            result.AddStyledText(L"\r", AttributesToSE(block.charFormat(), baseFont));
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            const QTextFragment fragment = piece.fragment();
            const int from = std::max(start - fragment.position(), 0);
            const int to = std::min(end - fragment.position(), fragment.length());
            if (from >= to)
                continue;
            QString text = fragment.text().mid(from, to - from);
            text.replace(QChar::LineSeparator, u'\n').remove(QChar::ObjectReplacementCharacter);
            result.AddStyledText(text.toStdWString(), AttributesToSE(fragment.charFormat(), baseFont));
        }
    }
    return result;
}

} // namespace

QTextCharFormat CharFormatOf(const TextStyle& style)
{
    QTextCharFormat format;
    if (!style.font.empty())
        format.setFontFamilies({ToQString(style.font.text())});
    if (style.size != 0)
        format.setFontPointSize(style.size);
    if (style.face & Face::Bold)
        format.setFontWeight(QFont::Bold);
    if (style.face & Face::Italic)
        format.setFontItalic(true);
    if (style.face & Face::Underline)
        format.setFontUnderline(true);
    if (style.face & Face::SmallCaps)
        format.setFontCapitalization(QFont::SmallCaps);
    // Where both bits are set, subscript wins.
    if (style.face & Face::Subscript)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (style.face & Face::Superscript)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    return format;
}

TextStyle AttributesToSE(const QTextCharFormat& format, const QFont& baseFont)
{
    // Any weight above medium counts as bold, so demibold text comes back as Face::Bold.
    const std::pair<bool, std::uint16_t> faces[] = {
        {format.fontWeight() > QFont::Medium, Face::Bold},
        {format.fontItalic(), Face::Italic},
        {format.fontUnderline(), Face::Underline},
        {format.fontCapitalization() == QFont::SmallCaps, Face::SmallCaps},
        {format.verticalAlignment() == QTextCharFormat::AlignSuperScript, Face::Superscript},
        {format.verticalAlignment() == QTextCharFormat::AlignSubScript, Face::Subscript},
    };
    TextStyle style;
    for (const auto& [isSet, bit] : faces)
        style.face |= isSet ? bit : Face::Plain;
    // Cut to whole points before comparing: 12.5 on a base of 12 is the default. A format without
    // a size reports 0, which differs from 12 but is itself the mark of the default.
    if (const int size = static_cast<int>(format.fontPointSize());
        size != static_cast<int>(baseFont.pointSizeF()))
        style.size = static_cast<std::uint16_t>(size);
    if (const QString family = format.fontFamilies().toStringList().value(0); family != baseFont.family())
        style.font = FontName(family.toStdWString());
    return style;
}

void InsertStyledText(QTextCursor& cursor, const CStyledString& text)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        // A CR in a run begins a new block; LF would too, so it goes in as a line separator.
        cursor.insertText(ToQString(run).replace(u'\n', QChar::LineSeparator), CharFormatOf(style));
    });
    cursor.endEditBlock();
}

void SetStyledText(QTextDocument& document, const CStyledString& text)
{
    const bool keepsHistory = document.isUndoRedoEnabled();
    // Turning undo off drops the history and keeps this replacement out of it.
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    InsertStyledText(cursor, text);
    cursor.movePosition(QTextCursor::Start);
    // No break precedes the first block to set its character format, so one left from the former
    // text is cleared here.
    cursor.setBlockCharFormat({});
    cursor.endEditBlock();
    document.setUndoRedoEnabled(keepsHistory);
    document.setModified(false);
}

CStyledString styledStringFromAttributedString(const QTextDocument& document)
{
    // characterCount includes the end of the last block, so an empty document counts 1 and gives
    // the range 0 to 0.
    return styledRange(document, 0, document.characterCount() - 1);
}

CStyledString SelectedStyledText(const QTextCursor& cursor)
{
    return styledRange(*cursor.document(), cursor.selectionStart(), cursor.selectionEnd());
}

CStyledString StyledTextOf(const QMimeData& source, const QFont& baseFont)
{
    CStyledString text(source.text().toStdWString());
    if (source.hasHtml()) {
        QTextDocument document;
        // With the same default font, HTML text in the base family and size reads back as the
        // default style.
        document.setDefaultFont(baseFont);
        document.setHtml(source.html());
        text = styledStringFromAttributedString(document);
    }
    changeNtoR(text);
    return text;
}
