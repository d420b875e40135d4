/*
 * Shows one misspelt word at a time, with guesses, in a single panel shared by the program's text
 * edits. showFor takes the edit's selection as the word and keeps a cursor on it; the buttons then
 * act on that word through the cursor or the spell checker. Each action that succeeds goes through
 * findNext, which empties the panel and emits findNextRequested, and whoever listens selects the
 * next word and calls showFor again. An empty m_word means that there is nothing to act on, and
 * disables Change, Ignore and Learn.
 */
#include "widgets/spelling/SpellingPanel.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/spelling/SpellChecker.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>

using Platform::SpellChecker;

namespace {

constexpr int kWordGap = 12; // Between the word and the panel beside it.

} // namespace

SpellingPanel& SpellingPanel::shared()
{
    // The pointer turns null once the panel is deleted, so that a later call makes a new one
    // rather than using a dead one.
    static QPointer<SpellingPanel> panel;
    if (!panel) {
        panel = new SpellingPanel;
        connect(qApp, &QCoreApplication::aboutToQuit, panel, &QObject::deleteLater);
    }
    return *panel;
}

SpellingPanel::SpellingPanel()
    : QDialog(nullptr, Qt::Tool),
      m_status(new QLabel),
      m_replacement(new QLineEdit),
      m_guesses(new QListWidget)
{
    setWindowTitle(qLocalString("Spelling"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_replacement->setAccessibleName(qLocalString("Change to"));
    m_guesses->setAccessibleName(qLocalString("Guesses"));

    auto* words = new QVBoxLayout;
    words->addWidget(m_replacement);
    words->addWidget(m_guesses);
    auto* buttons = new QVBoxLayout;
    addButtons(*buttons);
    auto* columns = new QHBoxLayout;
    columns->addLayout(words, 1);
    columns->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(columns, 1);
    resize(420, 250);

    connect(m_replacement, &QLineEdit::textChanged, this, &SpellingPanel::updateButtons);
    connect(m_guesses, &QListWidget::currentTextChanged, m_replacement, &QLineEdit::setText);
    // Queued, because Change clears the list, and the double-clicked item must not be deleted
    // while the list is still handling the click.
    connect(m_guesses, &QListWidget::itemDoubleClicked, m_change, &QPushButton::click, Qt::QueuedConnection);
}

void SpellingPanel::addButtons(QBoxLayout& column)
{
    const auto add = [&](const char* title, auto action) {
        auto* button = new QPushButton(qLocalString(title));
        // In a dialog, an auto-default button becomes the default while it has the focus, which
        // would take Return away from Change.
        button->setAutoDefault(false);
        column.addWidget(button);
        connect(button, &QPushButton::clicked, this, action);
        return button;
    };
    m_change = add("&Change", &SpellingPanel::change);
    add("&Find Next", &SpellingPanel::findNext);
    m_ignore = add("&Ignore", [this] {
        SpellChecker::shared().ignoreWord(m_word);
        findNext();
    });
    m_learn = add("&Learn", &SpellingPanel::learn);
    column.addStretch();
    add("Close", &QDialog::reject);
    MakeDefaultButton(*m_change);
}

void SpellingPanel::showFor(QTextEdit& edit)
{
    m_edit = &edit;
    m_place = edit.textCursor();
    showWord(m_place.selectedText());
    StayAbove(*this, *edit.window());
    show();
    keepClearOf(edit);
    raise();
    activateWindow(); // Else a key meant for the panel would replace the selected word.
}

// The word is judged in its sentence: where the panel covers it, the panel goes below it, or above it where
// the screen has no room below.
void SpellingPanel::keepClearOf(const QTextEdit& edit)
{
    // The selection can wrap over two lines, so the rectangles of both its ends are joined, in
    // screen coordinates like the panel's frame.
    QTextCursor start = m_place, end = m_place;
    start.setPosition(m_place.selectionStart());
    end.setPosition(m_place.selectionEnd());
    const QWidget& view = *edit.viewport();
    const QRect first = edit.cursorRect(start), last = edit.cursorRect(end);
    const QRect word = QRect(view.mapToGlobal(first.topLeft()), first.size())
                           .united(QRect(view.mapToGlobal(last.topLeft()), last.size()));
    // Until the window manager has framed it, as it first shows, the panel's frame is its own rectangle, and
    // the title bar that comes above it is reckoned; a move then places the rectangle.
    const bool isFramed = frameGeometry() != geometry();
    const int titleBar = isFramed ? 0 : style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QRect frame = frameGeometry().adjusted(0, -titleBar, 0, 0);
    if (!frame.intersects(word))
        return;
    const QRect screen = edit.screen()->availableGeometry();
    // With a frame 280 high and a screen that ends at 1000, a word whose bottom is at 500 puts the
    // panel at 512, as 512 + 280 fits. A word from 780 to 800 doesn't leave room below, so the
    // panel goes to 780 - 12 - 280 = 488. Where neither side has room, it stays.
    if (const int below = word.bottom() + kWordGap; below + frame.height() <= screen.bottom())
        move(frame.x(), below + titleBar);
    else if (const int above = word.top() - kWordGap - frame.height(); above >= screen.top())
        move(frame.x(), above + titleBar);
}

void SpellingPanel::showWord(const QString& word)
{
    // The misspelling must span the whole selection: a find that covers only part of it counts as
    // none.
    const bool misspelt =
        SpellChecker::shared().findMisspelling(word) == SpellChecker::Range{0, static_cast<int>(word.size())};
    m_word = misspelt ? word : QString();
    m_status->setText(!SpellChecker::shared().hasDictionary() ? qLocalString("IDS_SPELLING_NO_DICTIONARY")
                      : misspelt                              ? qLocalString("IDS_SPELLING_NOT_FOUND", word)
                                                              : QString());
    m_guesses->clear();
    // Clearing the list can empty this field through currentTextChanged, so the word is set after
    // it. The first guess then takes its place; without guesses the word itself stays, ready to be
    // corrected by hand.
    m_replacement->setText(m_word);
    if (misspelt) {
        m_guesses->addItems(SpellChecker::shared().guesses(word));
        m_guesses->setCurrentRow(0);
    }
    m_replacement->selectAll();
    updateButtons();
}

void SpellingPanel::updateButtons()
{
    m_change->setEnabled(canChange());
    m_ignore->setEnabled(!m_word.isEmpty());
    m_learn->setEnabled(!m_word.isEmpty());
}

bool SpellingPanel::canChange() const
{
    // m_edit turns null when the edit is destroyed while the panel is up. A replacement equal to
    // the word would change nothing.
    return m_edit && !m_edit->isReadOnly() && !m_word.isEmpty() && m_replacement->text() != m_word;
}

void SpellingPanel::change()
{
    // The user may have corrected the word by hand meanwhile.
    if (canChange() && m_place.document() == m_edit->document() && m_place.selectedText() == m_word) {
        // Replaces the selected word in its own format, and leaves the cursor after it with
        // nothing selected, which the edit then takes over.
        m_place.insertText(m_replacement->text(), m_place.charFormat());
        m_edit->setTextCursor(m_place);
    }
    findNext();
}

void SpellingPanel::learn()
{
    // On failure the panel keeps the word, so that the user can try again or choose another
    // action.
    if (SpellChecker::shared().learnWords({m_word}).has_value())
        findNext();
    else
        PresentError(wLocalString("IDS_SPELLING_NOT_LEARNED", m_word), this);
}

void SpellingPanel::findNext()
{
    // Emptied before the signal: a listener may call showFor at once, and its word would be wiped
    // if this came after.
    showWord({});
    emit findNextRequested();
}
