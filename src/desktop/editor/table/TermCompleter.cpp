/*
 * Completes the term at the caret by writing the rest into the text edit itself and selecting it.
 * Around an insertion, willInsert drops an offer that the selection no longer matches, and
 * doAutoComplete then parses the paragraph and renews the offer or gives the user's capitals back.
 * While an offer stands, handleKeyDown accepts it, rejects it or steps to another term. Between
 * calls the offer's document positions and the text as typed are kept together, and an offer
 * exists only while there is a parser.
 */
#include "desktop/editor/table/TermCompleter.h"

#include "foundation/failure/StatusError.h"
#include "foundation/text/QtText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextEdit>

using Quillmark::IAutoCompleteParser;

namespace {

constexpr int kAllTheWay = std::numeric_limits<int>::max();

constexpr struct {
    Qt::Key key;
    int steps;
} kSteppingKeys[] = {{Qt::Key_Up, -1},       {Qt::Key_Down, 1},           {Qt::Key_PageUp, -10},
                     {Qt::Key_PageDown, 10}, {Qt::Key_Home, -kAllTheWay}, {Qt::Key_End, kAllTheWay}};

// As part of the step that Undo takes back next.
void replaceText(QTextCursor& cursor, int start, int end, const QString& text)
{
    cursor.joinPreviousEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
}

} // namespace

void TermCompleter::setParser(CBasePtr<IAutoCompleteParser> parser)
{
    m_parser = std::move(parser);
    // The offer came from the old parser. Its text stays in the document.
    m_offer.reset();
}

void TermCompleter::willInsert()
{
    // An offer that still stands is kept, because typing replaces its selected rest and leaves its
    // start and the typed beginning valid.
    if (!isOffering())
        m_offer.reset();
}

void TermCompleter::doAutoComplete()
{
    const QTextCursor cursor = m_edit.textCursor();
    if (!m_parser || cursor.hasSelection())
        return;
    // One character replaces one, so offsets in this copy still match positions in the block.
    const QString paragraph = cursor.block().text().replace(QChar::LineSeparator, u'\r');
    IAutoCompleteParser::ParseResult result;
    // The parser counts code points, the cursor UTF-16 units: after an emoji and one letter the
    // cursor is at 3, but the caret passed on is 2.
    const int caret = ToCodePointOffset(paragraph, cursor.positionInBlock());
    if (!ReportOnError(m_parser->Parse(paragraph.toStdString(), caret, result)))
        return;

    const int start = !result.termAtCaret ? -1
                                          : cursor.block().position() +
                                                ToUtf16Offset(paragraph.toStdWString(),
                                                              result.terms[*result.termAtCaret].start);
    // Another start means another term, for which the typed beginning kept so far is wrong. The -1
    // for no term drops the offer too.
    if (m_offer && m_offer->start != start)
        m_offer.reset();
    if (result.completion.empty())
        return restoreTypedTerm();

    const QString typed = textBetween(start, cursor.position());
    // The document already shows the list's capitals, so only what was added since is taken from
    // it. With "jo" typed and "Journal" offered, a "u" makes the text "Jou", and "jo" plus "u"
    // gives "jou".
    m_typed = m_offer ? m_typed + typed.mid(m_typed.size()) : typed;
    if (!insertCompletion(start, cursor.position(), cursor.position(), ToQString(result.completion)))
        restoreTypedTerm();
}

bool TermCompleter::handleKeyDown(const QKeyEvent& key)
{
    // Keys from the number pad carry a modifier of their own, which is let through; with Shift,
    // Ctrl or Alt the key goes to the edit.
    if (!isOffering() || (key.modifiers() & ~Qt::KeypadModifier))
        return false;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return accept();
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete || key.key() == Qt::Key_Escape)
        return reject();
    for (const auto& [steppingKey, steps] : kSteppingKeys) {
        if (key.key() == steppingKey)
            return step(steps);
    }
    return false;
}

bool TermCompleter::isOffering() const
{
    const QTextCursor cursor = m_edit.textCursor();
    // Both ends must match exactly, so a click or a caret move ends the offer. A term typed in
    // full still counts, with an empty selection.
    return m_offer && cursor.anchor() == m_offer->typedEnd && cursor.position() == m_offer->end;
}

bool TermCompleter::insertCompletion(int start, int typedEnd, int replacedEnd, const QString& term)
{
    const int end = start + static_cast<int>(term.size());
    // characterCount includes the final paragraph separator, hence the 1. With 250 characters and
    // "jo" becoming "Journal", 250 + 7 - 2 = 255 just fits a limit of 255.
    if (m_edit.document()->characterCount() - 1 + end - replacedEnd > m_maxLength)
        return false;
    // What is right already keeps its style.
    const QString shown = textBetween(start, replacedEnd);
    int shared = static_cast<int>(std::ranges::mismatch(shown, term).in1 - shown.begin());
    // The cut mustn't fall inside a surrogate pair, so a shared first half is replaced along with
    // the second.
    if (shared > 0 && term[shared - 1].isHighSurrogate())
        --shared;

    QTextCursor cursor = m_edit.textCursor();
    replaceText(cursor, start + shared, replacedEnd, term.mid(shared));
    // A term can be shorter than what was typed, and typedEnd mustn't lie beyond its end.
    m_offer = {start, std::min(typedEnd, end), end};
    cursor.setPosition(m_offer->typedEnd);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_edit.setTextCursor(cursor);
    return true;
}

void TermCompleter::restoreTypedTerm()
{
    const auto offer = std::exchange(m_offer, std::nullopt);
    if (!offer)
        return;
    QTextCursor cursor = m_edit.textCursor();
    const int caret = cursor.position();
    // When "x" follows "jo" in "Journal", the text is "Jox" and the typed beginning "jo". The
    // range 0 to 2 reads "Jo", differs only in case and is put back, giving "jox". Text that
    // differs otherwise is left alone.
    const int end = std::min(caret, offer->start + static_cast<int>(m_typed.size()));
    const QString shown = textBetween(offer->start, end);
    if (shown == m_typed || shown.compare(m_typed, Qt::CaseInsensitive) != 0)
        return;
    replaceText(cursor, offer->start, end, m_typed);
    // The replaced text has the same length, so the old caret position still holds.
    cursor.setPosition(caret);
    m_edit.setTextCursor(cursor);
}

bool TermCompleter::accept()
{
    QTextCursor cursor = m_edit.textCursor();
    cursor.clearSelection();
    m_edit.setTextCursor(cursor);
    m_offer.reset();
    // The parser decides whether Return is used up or also reaches the edit.
    return m_parser->AcceptOnReturn();
}

bool TermCompleter::reject()
{
    // With the term typed in full there is nothing to take away, and Backspace must do its usual
    // work.
    if (!m_edit.textCursor().hasSelection())
        return false;
    m_edit.textCursor().removeSelectedText();
    restoreTypedTerm();
    return true;
}

bool TermCompleter::step(int steps)
{
    // A copy, because insertCompletion overwrites the offer.
    const Offer offer = *m_offer;
    std::string term;
    ReportOnError(m_parser->StepTerm(textBetween(offer.start, offer.typedEnd).toStdString(),
                                     textBetween(offer.start, offer.end).toStdString(), steps, term));
    if (!term.empty() && insertCompletion(offer.start, offer.typedEnd, offer.end, ToQString(term)))
        return true;
    // A term that was typed in full mustn't hold the caret on its line.
    if (offer.typedEnd == offer.end)
        return false;
    // With no further term the offer stays, and the key is used up so that it doesn't move the
    // caret.
    QApplication::beep();
    return true;
}

QString TermCompleter::textBetween(int start, int end) const
{
    QTextCursor cursor(m_edit.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}
