/*
 * Checks the help book and its window, on small Markdown pages written to a temporary folder,
 * where the text and scroll position to expect are known, and on the Help folder among the
 * program's resources. A topic is looked up in the HelpBook, and the window shows the page, or the
 * section of it, that answers. Where a key or Qt's What's This mode opens the help, the test holds
 * no pointer to the window and seeks it among the application's top-level widgets, so a window
 * left open could be mistaken for a new one.
 */
#include "foundation/files/CDir.h"
#include "platform/Folders.h"
#include "sharedkit/HelpBook.h"
#include "sharedkit/HelpWindow.h"
#include "sharedkit/QMHelpContext.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QWhatsThis>
#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

HelpWindow* openHelpWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A closed window can still be among the widgets, so only a visible one counts.
        if (auto* help = qobject_cast<HelpWindow*>(window); help && help->isVisible())
            return help;
    }
    return nullptr;
}

std::string shownIn(const HelpWindow& window)
{
    return window.findChild<QTextBrowser*>()->toPlainText().toStdString();
}

} // namespace

TEST(Help, PagesNameTheirTopicsAndJoinTheContents)
{
    const TemporaryFolder folder;
    folder.write("index.md", "# Start\n");
    folder.write("a.md", "<!-- topics: Smart Group | 1204 -->\n# Zebras\n\nStriped.\n");
    folder.write("z.md", "# Ants\n");
    HelpWindow window(HelpBook(folder.path().qstring()), nullptr);
    for (const char* topic : {"Smart Group", "1204"}) {
        // A topic that no page names shows the contents, which list the pages by title: Ants, from
        // z.md, before Zebras, from a.md. Going there first each time shows that the topic itself
        // brings its page up.
        window.showTopic("Unknown");
        EXPECT_EQ(shownIn(window), "Start\nContents\nAnts\nZebras");
        window.showTopic(topic);
        EXPECT_EQ(shownIn(window), "Zebras\nStriped.");
    }
    window.findChild<QTextBrowser*>()->backward();
    window.findChild<QTextBrowser*>()->setSource(QUrl("z.md"));
    EXPECT_EQ(shownIn(window), "Ants");
}

TEST(Help, ASectionsTopicOpensItsPageAtThatSection)
{
    const TemporaryFolder folder;
    std::string filler;
    // Sixty paragraphs on either side put the section below the first view and leave enough after
    // it to scroll its heading to the top.
    for (int line = 0; line < 60; ++line)
        filler += "Filler " + std::to_string(line) + ".\n\n";
    const std::string page = "<!-- topics: Whole -->\n# Long\n\n" + filler +
                             "<!-- topics: Deep | 77 -->\n## Deep Section\n\n" + filler;
    folder.write("index.md", "# Start\n");
    folder.write("long.md", page);
    const HelpBook book(folder.path().qstring());
    EXPECT_EQ(book.pageFor("77"), "long.md");
    EXPECT_EQ(book.sectionFor("77"), "Deep Section");
    EXPECT_EQ(book.sectionFor("Whole"), "");

    HelpWindow window(book, nullptr);
    auto& browser = *window.findChild<QTextBrowser*>();
    // Whole stands between the two topics of the section, so that it has to scroll back to the top
    // and 77 has to scroll down again.
    for (const char* topic : {"Deep", "Whole", "77"}) {
        window.showTopic(topic);
        const QTextCursor heading = browser.document()->find("Deep Section");
        ASSERT_FALSE(heading.isNull());
        // In the viewport's coordinates: 0 is its top edge, and a heading scrolled past it has a
        // negative top.
        const int top = browser.cursorRect(heading).top();
        if (std::string_view(topic) == "Whole") {
            EXPECT_EQ(browser.verticalScrollBar()->value(), 0);
        } else {
            EXPECT_GE(top, 0) << topic;
            EXPECT_LT(top, browser.viewport()->height() / 4) << topic;
        }
        EXPECT_FALSE(browser.toPlainText().contains("topics")) << topic;
    }
}

// Escape in the help window's page closes it, and leaves the dialog that it was opened over.
TEST(Help, F1OpensAWindowThatAModalDialogDoesNotBlock)
{
    QMHelpContext::shared();
    QDialog dialog;
    // Declared after the dialog, its parent, so that it is destroyed first; the other way round,
    // the dialog would delete a field that lives on the stack.
    QLineEdit field(&dialog);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&field, Qt::Key_F1);
    EXPECT_EQ(openHelpWindow(), nullptr);

    QMHelpContext::setSecretIdentity(&field, "Anything");
    QTest::keyClick(&field, Qt::Key_F1);
    ASSERT_NE(openHelpWindow(), nullptr);
    // A modal dialog blocks other windows but not its own children, so the help can be used only
    // with this parent.
    EXPECT_EQ(openHelpWindow()->parentWidget(), &dialog);
    EXPECT_THAT(shownIn(*openHelpWindow()), HasSubstr("Quillmark Help"));

    QTest::keyClick(openHelpWindow()->findChild<QTextBrowser*>(), Qt::Key_Escape);
    EXPECT_EQ(openHelpWindow(), nullptr);
    EXPECT_TRUE(dialog.isVisible());
}

// The window manager's help button puts Qt in What's This mode: the front window's page opens at once, and
// the next click is the user's again.
TEST(Help, TheContextHelpModeOpensTheFrontWindowsPage)
{
    QMHelpContext::shared();
    QDialog dialog;
    // The dialog is given no help identity here, only this title, and its page must still be
    // found.
    dialog.setWindowTitle("Library");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWhatsThis::enterWhatsThisMode();
    ASSERT_TRUE(QTest::qWaitFor([] { return openHelpWindow() != nullptr; }));
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_THAT(shownIn(*openHelpWindow()), HasSubstr("The Library Window"));
    openHelpWindow()->close();
}

TEST(Help, ShippedPagesHaveTitlesAndHeadingsInOneCapitalisationAndNoDeadLinks)
{
    const CPath folder = Platform::Folders::resources() + "/Help";
    // Takes the target up to a bracket or #, so a.md#part gives a.md. A colon stops the match,
    // which leaves out web addresses, and a link that begins with # names no file to look for.
    const QRegularExpression link(R"(\]\(([^:)#]+)[)#])");
    // Titles and the headings of sections are in title case: every word but the short joining ones begins
    // with a capital.
    const QRegularExpression lowerWord(
        R"(\s(?!(?:a|an|and|as|at|by|for|from|in|into|of|on|or|the|to|with)\b)\p{Ll})");
    const QRegularExpression heading(R"(^#+ .*$)", QRegularExpression::MultilineOption);
    const HelpBook book(folder.qstring());
    for (const CPath& file : CDir(folder)) {
        if (file.get_item(CPath::item_extension) != "md")
            continue;
        const QString text = book.markdown(file.get_item(CPath::item_name).qstring());
        EXPECT_TRUE(text.trimmed().startsWith("# ")) << file.utf8();
        for (auto headings = heading.globalMatch(text); headings.hasNext();) {
            const QString line = headings.next().captured();
            // "Citing in a Document" passes, while "Citing sources" is caught at the s after the
            // space.
            EXPECT_FALSE(lowerWord.match(line).hasMatch()) << file.utf8() << ": " << line.toStdString();
        }
        for (auto links = link.globalMatch(text); links.hasNext();) {
            const CPath target = links.next().captured(1);
            EXPECT_TRUE((folder / target).exists()) << file.utf8() << ": " << target.utf8();
        }
    }
}

// The add-in asks for the topic of each of its dialogs, and of each tab, as 0x20000 and the dialog's number;
// one that no page answers would open the contents.
TEST(Help, EveryTopicOfTheAddinsDialogsHasItsPage)
{
    constexpr int kDialogTopic = 0x20000;
    const std::pair<int, const char*> topics[] = {
        {5000, "citing-bibliography.md"}, {5001, "citing-bibliography.md"}, {5002, "citing-bibliography.md"},
        {5010, "citing-bibliography.md"}, {5021, "citing-bibliography.md"}, {5266, "citing-bibliography.md"},
        {5005, "citing-preferences.md"},  {5007, "citing-preferences.md"},  {5008, "citing-preferences.md"},
        {5015, "citing-preferences.md"},  {5029, "citing-preferences.md"},  {5030, "citing-preferences.md"},
        {5006, "citing-insert.md"},       {5009, "citing-insert.md"},       {5020, "citing-insert.md"},
        {5035, "citing-insert.md"},       {5022, "citing-edit.md"},         {5026, "citing-edit.md"},
    };
    const HelpBook book(Platform::Folders::resources() + "/Help");
    // The dialog numbers are all below 0x20000, so the OR adds them: 5000 becomes 131072 + 5000,
    // and the book is asked for "136072".
    for (const auto& [topic, page] : topics)
        EXPECT_EQ(book.pageFor(QString::number(kDialogTopic | topic)).toStdString(), page) << topic;
}
