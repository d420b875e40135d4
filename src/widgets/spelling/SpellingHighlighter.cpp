/*
 * Underlines the words that the shared spell checker finds misspelt, a block at a time, and goes
 * over the whole document again when the checker's known words change.
 */
#include "widgets/spelling/SpellingHighlighter.h"

#include "platform/spelling/SpellChecker.h"

using Platform::SpellChecker;

SpellingHighlighter::SpellingHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    connect(&SpellChecker::shared(), &SpellChecker::knownWordsChanged, this,
            &QSyntaxHighlighter::rehighlight);
}

void SpellingHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt.setUnderlineColor(Qt::red);
    // Each search resumes where the last find ended.
    for (int from = 0; const auto word = SpellChecker::shared().findMisspelling(text, from);
         from = word->end())
        setFormat(word->start, word->length, misspelt);
}
