#pragma once

#include <QTextLayout>

class QPalette;
class QTextEdit;

// Marks each occurrence of the terms, in any case and with or without accents, as searches find them, in the
// colours of selected text.

// For a cell that is drawn with a QTextLayout.
QList<QTextLayout::FormatRange> searchTermHighlights(const QString& text, const QStringList& terms,
                                                     const QPalette& palette);

// These leave the edit's content and its undo history alone. Each call replaces the marks of the one before.
void highlightSearchTerms(QTextEdit& edit, const QStringList& terms);
void clearSearchTermHighlights(QTextEdit& edit);
