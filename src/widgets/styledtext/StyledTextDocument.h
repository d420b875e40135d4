#pragma once

#include "foundation/text/CStyledString.h"

class QFont;
class QMimeData;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;

// Styled text in Qt's text documents. The default font and size of a style are the document's default font,
// so they follow it when it changes. CR is the end of a block and LF a line break inside one; positions
// differ only as ToUtf16Offset says. Character sets are not kept.

QTextCharFormat CharFormatOf(const TextStyle& style);
// A family or size that is the base font's comes back as the default.
TextStyle AttributesToSE(const QTextCharFormat& format, const QFont& baseFont);

// In place of the selection, as one step for Undo.
void InsertStyledText(QTextCursor& cursor, const CStyledString& text);
// In place of all that the document holds, its undo history included.
void SetStyledText(QTextDocument& document, const CStyledString& text);

CStyledString styledStringFromAttributedString(const QTextDocument& document);
CStyledString SelectedStyledText(const QTextCursor& cursor);
// What a paste or a drop brings, with the character styles of its HTML where it has one. Line breaks are
// carriage returns, as in fields.
CStyledString StyledTextOf(const QMimeData& source, const QFont& baseFont);
