#pragma once

#include <QString>

class QTextEdit;

// The character format of a selection, any part of which may be mixed.
struct TextAttributes {
    QString fontName; // Empty when mixed.
    int fontSize = 0; // 0 when mixed.
    Qt::CheckState bold = Qt::Unchecked, italic = Qt::Unchecked, underline = Qt::Unchecked;

    // What differs becomes mixed.
    TextAttributes& operator|=(const TextAttributes& other);
};

// Those of the selection or, without one, of what is typed next.
TextAttributes textAttributes(const QTextEdit& editor);
// What is mixed stays as it is.
void setTextAttributes(QTextEdit& editor, const TextAttributes& attributes);
