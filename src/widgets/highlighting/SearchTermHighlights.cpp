#include "widgets/highlighting/SearchTermHighlights.h"

#include "foundation/text/TextCase.h"

#include <QTextEdit>

namespace {

// The text as a search compares it, without case or accents, and for each of its characters the position in
// the text of the character that it comes from; one more position stands for the end.
struct FoldedText {
    std::wstring text;
    std::vector<qsizetype> from;
};

FoldedText folded(const QString& text)
{
    FoldedText result;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        const std::wstring character = text.sliced(at, length).toStdWString();
        for (const wchar_t c : Orvane::FoldText(character)) {
            result.text += c;
            result.from.push_back(at);
        }
        at += length;
    }
    result.from.push_back(text.size());
    return result;
}

} // namespace

QList<QTextLayout::FormatRange> searchTermHighlights(const QString& text, const QStringList& terms,
                                                     const QPalette& palette)
{
    if (terms.isEmpty()) // Without folding the text, which may be long.
        return {};
    QTextCharFormat format;
    format.setBackground(palette.brush(QPalette::Active, QPalette::Highlight));
    format.setForeground(palette.brush(QPalette::Active, QPalette::HighlightedText));

    const FoldedText shown = folded(text);
    QList<QTextLayout::FormatRange> ranges;
    for (const QString& term : terms) {
        const std::wstring wanted = Orvane::FoldText(term.toStdWString());
        if (wanted.empty())
            continue;
        for (std::size_t at = 0; (at = shown.text.find(wanted, at)) != std::wstring::npos;
             at += wanted.size()) {
            // To the end of the character that gave the last matched one, with the accents that follow it.
            const qsizetype last = shown.from[at + wanted.size() - 1];
            const auto end =
                std::ranges::find_if(shown.from.begin() + static_cast<std::ptrdiff_t>(at + wanted.size()),
                                     shown.from.end(), [&](qsizetype from) { return from != last; });
            const qsizetype start = shown.from[at];
            ranges.append({static_cast<int>(start), static_cast<int>(*end - start), format});
        }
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
