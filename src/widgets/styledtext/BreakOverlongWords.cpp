#include "widgets/styledtext/BreakOverlongWords.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Longer than any line; a word up to so long is laid out in a moment however it breaks.
constexpr qsizetype kLongestWord = 1000;

bool hasOverlongWord(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.length() <= kLongestWord)
            continue;
        qsizetype run = 0;
        for (const QChar c : block.text()) {
            run = c.isSpace() ? 0 : run + 1;
            if (run > kLongestWord)
                return true;
        }
    }
    return false;
}

} // namespace

QTextOption::WrapMode LineBreaksFor(const QTextDocument& document)
{
    return hasOverlongWord(document) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void BreakOverlongWords(QTextEdit& edit)
{
    // Before the change is laid out.
    QObject::connect(edit.document(), &QTextDocument::contentsChange, &edit, [&edit] {
        const auto mode = LineBreaksFor(*edit.document());
        if (edit.wordWrapMode() != mode)
            edit.setWordWrapMode(mode);
    });
}
