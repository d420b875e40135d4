#pragma once

#include <QSyntaxHighlighter>

// Checks spelling as the user types: underlines a document's misspelt words, without changing its content,
// for as long as it lives.
class SpellingHighlighter : public QSyntaxHighlighter {
public:
    explicit SpellingHighlighter(QTextDocument* document);

private:
    void highlightBlock(const QString& text) override;
};
