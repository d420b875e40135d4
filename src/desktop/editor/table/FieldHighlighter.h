#pragma once

#include "services/IAutoCompleteParser.h"

#include <QSyntaxHighlighter>

// Marks a field's links, the terms that aren't in its list, and its misspelt words. The marks are no part of
// the text, and a change costs only its own paragraph.
class FieldHighlighter : public QSyntaxHighlighter {
public:
    FieldHighlighter(QTextDocument& document, bool checksSpelling);

    // Null marks no terms. It shows at the next change or rehighlight.
    void setParser(CBasePtr<Quillmark::IAutoCompleteParser> parser) { m_parser = std::move(parser); }
    // For a text about to be set whole, as a record is shown: its terms are marked at the next turn of the
    // event loop. Looking them up may read the list's pages from the disk (30 to 44 ms of the window's wait
    // as a change of a million was stored), which what the window shows with the record needn't wait for.
    void markTermsLater();

    // Empty when there is none at that position of the paragraph.
    static QString linkAt(const QString& paragraph, int position);

private:
    void highlightBlock(const QString& text) override;
    void markNewTerms(const QString& text);
    void markLinks(const QString& text);
    void markMisspellings(const QString& text);

    CBasePtr<Quillmark::IAutoCompleteParser> m_parser;
    bool m_checksSpelling;
    bool m_marksTermsLater = false;
};
