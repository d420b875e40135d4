/*
 * Checks the spelling checker and the panel that offers corrections. The checker's tests compare
 * the ranges it finds in plain strings. The panel's tests share a single panel, so each closes it
 * at its end, and they need a window system that can activate windows.
 */
#include "platform/spelling/SpellChecker.h"
#include "widgets/spelling/SpellingPanel.h"

#include <QSignalSpy>
#include <QWindow>

using Platform::SpellChecker;

namespace {

TEST(Spelling, FindsWholeMisspeltWordsOnly)
{
    // "recieve" starts at 16, so a search from 17 begins inside it and must go on to "teh" instead
    // of reporting a part of a word. The web address, the mail address and the word with a digit
    // count as correct, and the parts of a hyphenated word are checked one by one.
    const struct {
        QString text;
        int from;
        const char* word;
    } cases[] = {{"The cat doesn’t recieve teh post", 0, "recieve"},
                 {"The cat doesn’t recieve teh post", 17, "teh"},
                 {"BRCA1 at http://exmple.org/zzq or bob@exmple.org", 0, ""},
                 {"well-knwon", 0, "knwon"}};
    for (const auto& [text, from, word] : cases) {
        const auto found = SpellChecker::shared().findMisspelling(text, from);
        EXPECT_EQ(found ? text.mid(found->start, found->length).toStdString() : "", word);
    }
}

TEST(Spelling, LearnedWordsLastAndIgnoredOnesDoNot)
{
    SpellChecker checker;
    checker.ignoreWord("zorblat");
    ASSERT_TRUE(checker.learnWords({"quixtral"}));
    EXPECT_FALSE(checker.findMisspelling("Quixtral zorblat"));
    // A new checker knows the learned word, even with a capital, but not the one that the first
    // was told to ignore. "Quixtral " takes 9 characters, so the 7 of "zorblat" start at 9.
    EXPECT_EQ(SpellChecker().findMisspelling("Quixtral zorblat"), (SpellChecker::Range{9, 7}));
}

TEST(Spelling, PanelChangesTheWordInItsOwnStyleAndAsksForTheNext)
{
    QTextEdit edit("we <i>recieve</i> it");
    // Finding the word also selects it, and the panel works on that selection.
    edit.find("recieve");
    SpellingPanel& panel = SpellingPanel::shared();
    const QSignalSpy next(&panel, &SpellingPanel::findNextRequested);
    panel.showFor(edit);
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(edit.toMarkdown().trimmed().toStdString(), "we *receive* it");
    EXPECT_EQ(next.count(), 1);
    panel.close();
}

TEST(Spelling, PanelStaysAboveEachWindowThatItServesAndTakesTheKeyboard)
{
    SpellingPanel& panel = SpellingPanel::shared();
    const QSignalSpy finished(&panel, &QDialog::finished);
    // Each editor is destroyed at the end of its round while the panel is still showing. The panel
    // must outlive it and attach itself to the next editor's window.
    for (const char* word : {"recieve", "beleive"}) {
        QTextEdit edit(word);
        edit.show();
        edit.selectAll();
        panel.showFor(edit);
        EXPECT_EQ(panel.windowHandle()->transientParent(), edit.windowHandle());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    }
    // Counted before the panel is closed, since closing a dialog that is showing emits finished()
    // as well.
    EXPECT_EQ(finished.count(), 0);
    panel.close();
}

// The panel shows over its window but off the word, which the user reads in its sentence, below it or, near
// the screen's bottom, above it.
TEST(Spelling, PanelLeavesTheWordInView)
{
    SpellingPanel& panel = SpellingPanel::shared();
    QTextEdit edit;
    edit.setPlainText(QString("word ").repeated(40) + "recieve" + QString(" word").repeated(40));
    const QRect screen = edit.screen()->availableGeometry();
    // The first place leaves room below the word. At the second the editor, 300 high, ends 40
    // above the screen's bottom.
    for (const int top : {screen.top() + 20, screen.bottom() - 340}) {
        edit.setGeometry(screen.left() + 20, top, 420, 300);
        edit.show();
        edit.find("recieve");
        // Starts the panel over the editor's corner.
        panel.move(edit.geometry().topLeft());
        panel.showFor(edit);
        // After the search the cursor stands at the word's end, so this is the caret's rectangle
        // there, moved into the screen coordinates that frameGeometry() uses.
        const QRect word(edit.viewport()->mapToGlobal(edit.cursorRect().topLeft()), edit.cursorRect().size());
        EXPECT_FALSE(panel.frameGeometry().intersects(word)) << top;
        EXPECT_TRUE(screen.contains(panel.frameGeometry())) << top;
        panel.close();
    }
}

} // namespace
