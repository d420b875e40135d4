#include "widgets/highlighting/SearchTermHighlights.h"

#include <QTextEdit>

QList<QTextLayout::FormatRange> searchTermHighlights(const QString& text, const QStringList& terms,
                                                     const QPalette& palette)
{
    QTextCharFormat format;
    format.setBackground(palette.brush(QPalette::Active, QPalette::Highlight));
    format.setForeground(palette.brush(QPalette::Active, QPalette::HighlightedText));

    QList<QTextLayout::FormatRange> ranges;
    for (const QString& term : terms) {
        if (term.isEmpty())
            continue;
        for (qsizetype at = 0; (at = text.indexOf(term, at, Qt::CaseInsensitive)) >= 0; at += term.size())
            ranges.append({static_cast<int>(at), static_cast<int>(term.size()), format});
    }
    return ranges;
}

void highlightSearchTerms(QTextEdit& edit, const QStringList& terms)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const auto& range : searchTermHighlights(edit.toPlainText(), terms, edit.palette())) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        marks.append({cursor, range.format});
    }
    edit.setExtraSelections(marks);
}

void clearSearchTermHighlights(QTextEdit& edit)
{
    edit.setExtraSelections({});
}
