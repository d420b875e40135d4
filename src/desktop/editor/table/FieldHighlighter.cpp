/*
 * Formats a field one paragraph at a time, in passes for new terms, links and misspellings. Their
 * order matters: a link's format replaces the red of a term beneath it, while the spelling pass
 * starts from the format it finds and adds its underline. The whole document is done again when
 * the spelling setting or the known words change, and after the delay that markTermsLater asks
 * for.
 */
#include "desktop/editor/table/FieldHighlighter.h"

#include "desktop/shell/spelling/QMRefsSpellChecker.h"
#include "platform/spelling/SpellChecker.h"
#include "widgets/urls/QMURL.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

using Platform::SpellChecker;

namespace {

constexpr QColor kNewTermColor(218, 30, 40);

} // namespace

FieldHighlighter::FieldHighlighter(QTextDocument& document, bool checksSpelling)
    : QSyntaxHighlighter(&document), m_checksSpelling(checksSpelling)
{
    if (checksSpelling) {
        connect(&QMRefsSpellChecker::getInstance(), &QMRefsSpellChecker::continuousSpellCheckingValueChanged,
                this, &QSyntaxHighlighter::rehighlight);
    }
}

QString FieldHighlighter::linkAt(const QString& paragraph, int position)
{
    for (const auto& link : QMURL::FindLinks(paragraph)) {
        // The end is exclusive: a link captured at 4 with length 10 covers positions 4 to 13, and
        // 14 is outside it.
        if (position >= link.capturedStart() && position < link.capturedEnd())
            return link.captured();
    }
    return {};
}

void FieldHighlighter::markTermsLater()
{
    // The exchange lets the first call alone start a timer; calls before it fires find the flag
    // set and return.
    if (!m_parser || std::exchange(m_marksTermsLater, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // The flag must be down before rehighlight, or highlightBlock would skip the terms once
        // more.
        m_marksTermsLater = false;
        rehighlight();
    });
}

void FieldHighlighter::highlightBlock(const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_parser && !m_marksTermsLater)
        markNewTerms(text);
    markLinks(text);
    if (m_checksSpelling && QMRefsSpellChecker::getInstance().autoSpellCheck())
        markMisspellings(text);
}

void FieldHighlighter::markNewTerms(const QString& text)
{
    Quillmark::IAutoCompleteParser::ParseResult result;
    // One character replaces one character, so the parser's positions still fit the paragraph.
    const std::string lines = QString(text).replace(QChar::LineSeparator, u'\r').toStdString();
    if (m_parser->Parse(lines, Quillmark::IAutoCompleteParser::kNoCaret, result) != Status::Ok)
        return;
    // The terms come in order, so one walk turns all their positions into Qt's.
    int units = 0, characters = 0;
    // The parser counts characters, Qt counts UTF-16 units. In "😀; ab" the term "ab" starts at
    // character 3 but at unit 4, because the emoji takes two units. The counters only move
    // forward, so positions must not decrease from call to call.
    const auto offsetOf = [&](int position) {
        for (; characters < position && units < text.size(); ++characters)
            units += text[units].isHighSurrogate() ? 2 : 1;
        return units;
    };
    QTextCharFormat red;
    red.setForeground(kNewTermColor);
    for (const auto& term : result.terms) {
        if (const int start = offsetOf(term.start); term.isNew)
            setFormat(start, offsetOf(term.end) - start, red);
    }
}

void FieldHighlighter::markLinks(const QString& text)
{
    for (const auto& link : QMURL::FindLinks(text)) {
        QTextCharFormat format;
        format.setForeground(QGuiApplication::palette().link());
        format.setFontUnderline(true);
        setFormat(static_cast<int>(link.capturedStart()), static_cast<int>(link.capturedLength()), format);
    }
}

void FieldHighlighter::markMisspellings(const QString& text)
{
    // Not before, since asking for the checker loads its dictionary.
    const SpellChecker& checker = SpellChecker::shared();
    // This runs for each paragraph that is checked; the unique connection keeps rehighlight from
    // being called many times for one signal.
    connect(&checker, &SpellChecker::knownWordsChanged, this, &QSyntaxHighlighter::rehighlight,
            Qt::UniqueConnection);
    for (int from = 0; const auto word = checker.findMisspelling(text, from); from = word->end()) {
        // The format at the word's start is kept for the whole word, so a misspelt new term stays
        // red under its underline.
        QTextCharFormat misspelt = format(word->start);
        misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        misspelt.setUnderlineColor(Qt::red);
        setFormat(word->start, word->length, misspelt);
    }
}
