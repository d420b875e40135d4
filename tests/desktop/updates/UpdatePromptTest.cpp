/*
 * Opens the real update prompt, works its buttons from inside and checks both what it shows and
 * what Ask returns. run() arms a callback, calls the blocking Ask and lets the test act once the
 * notes or an error text are there. Ask returns 0 for a cancel, 1 for an install, 2 for a skipped
 * version and 3 where the site doesn't let the user install. The pages and readmes come from a
 * local server, whose list of requests also shows what the prompt did not ask for.
 */
#include "desktop/updates/QMUpdateController.h"

#include "desktop/updates/CAppUpdate.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "support/AlertScript.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/TemporaryFolder.h"
#include "support/web/LoopbackHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct UpdatePrompt : testing::Test {
    // Runs the prompt, and `act` in it once its page or readme has come or failed.
    int run(const CAppUpdateInfo& entry, bool downloadAndInstall, const std::function<void(QDialog&)>& act)
    {
        // Arranged before Ask, which doesn't return until the dialog is closed, so whatever works
        // the dialog must run in its event loop.
        OnNextDialog([&](QDialog& prompt) {
            auto* content = prompt.findChild<QTextBrowser*>();
            // The notes load while the prompt is already open. An error text fills the browser as
            // well, so a failed load ends this wait too and not only a good one.
            const bool shown = QTest::qWaitFor([&] { return !content->toPlainText().isEmpty(); }, 5000);
            EXPECT_TRUE(shown);
            act(prompt);
            // Closes a prompt that the test left open, which would otherwise hold up Ask for good.
            // The -1 is none of the prompt's own answers, so it can't pass for one.
            if (prompt.isVisible())
                prompt.done(-1);
        });
        return QMUpdateController::Ask(entry, downloadAndInstall);
    }

    // Compares the whole text, ampersands included, and gives null if no button has it.
    static QPushButton* button(QDialog& prompt, const QString& title)
    {
        for (auto* candidate : prompt.findChildren<QPushButton*>())
            if (candidate->text() == title)
                return candidate;
        return nullptr;
    }

    std::wstring address(std::string_view path) const { return Common::UTF8ToWide(server.address(path)); }

    LoopbackHttpServer server{
        [this](const LoopbackHttpServer::Request& request) -> LoopbackHttpServer::Reply {
            if (request.url.path() == "/readme.txt")
                return {"Faster sorting\n"};
            // Holds the answer back for 300 ms, long enough for a test to close the prompt first.
            if (request.url.path() == "/slow-notes.txt")
                return {"Faster sorting\n", "200 OK", 300};
            if (request.url.path() == "/hostile.html")
                return {hostilePage, "200 OK\r\nContent-Type: text/html"};
            if (request.url.path() == "/page.html")
                return {"<h1>Quillmark 7.5</h1><p>New <a href=\"https://www.quillmark.test/\">here</a></p>",
                        "200 OK\r\nContent-Type: text/html"};
            return {"", "404 Not Found"};
        }};
    QByteArray hostilePage;
    AlertScript alerts;
};

// Takes one update through four states: page and readme, readme alone, a server that can't be
// reached, and a missing file. The page wins where both are given, and a failure is told in the
// browser itself, where the notes would be.
TEST_F(UpdatePrompt, ShowsThePageOrElseTheReadme)
{
    const CAppUpdateInfo both{.wszName = L"Quillmark 7.5",
                              .wszUpdateTo = L"7.5",
                              .wszWebPage = address("/page.html"),
                              .wszReadmeUrl = address("/readme.txt"),
                              .wszUrl = address("/p.zip")};
    EXPECT_EQ(run(both, true,
                  [](QDialog& prompt) {
                      EXPECT_EQ(prompt.windowTitle(), "Quillmark 7.5");
                      EXPECT_TRUE(
                          prompt.findChild<QTextBrowser*>()->toPlainText().startsWith("Quillmark 7.5\nNew"));
                      // Checked before the key is pressed, since Return would do nothing on a
                      // disabled button and the result would then be -1.
                      QPushButton* install = button(prompt, "Install");
                      ASSERT_TRUE(install && install->isEnabled());
                      QTest::keyClick(&prompt, Qt::Key_Return); // which presses it
                  }),
              1);

    CAppUpdateInfo readme = both;
    readme.wszWebPage.clear();
    EXPECT_EQ(run(readme, true,
                  [](QDialog& prompt) {
                      EXPECT_EQ(prompt.findChild<QTextBrowser*>()->toPlainText(), "Faster sorting\n");
                      // Tab goes through the notes and every button, and no two share a key.
                      for (const std::string& fault : KeyboardFaults(prompt))
                          ADD_FAILURE() << fault;
                      button(prompt, "Skip This Version")->click();
                  }),
              2);

    // Port 1 refuses at once, so the error comes well within the 5 s that run() waits.
    readme.wszReadmeUrl = L"http://127.0.0.1:1/readme.txt"; // nobody listens
    EXPECT_EQ(run(readme, true,
                  [&](QDialog& prompt) {
                      EXPECT_EQ(prompt.findChild<QTextBrowser*>()->toPlainText().toStdWString(),
                                L"Unable to locate file " + readme.wszReadmeUrl + L".\n\nConnection refused");
                      button(prompt, "Cancel")->click();
                  }),
              0);

    readme.wszReadmeUrl = address("/gone.txt"); // answered 404, as a page that isn't the notes
    run(readme, true, [&](QDialog& prompt) {
        EXPECT_EQ(prompt.findChild<QTextBrowser*>()->toPlainText().toStdWString(),
                  L"Unable to locate file " + readme.wszReadmeUrl + L".\n\nThe server answered 404 for " +
                      readme.wszReadmeUrl + L".");
        button(prompt, "Cancel")->click();
    });
}

// The page names a style sheet, a background and four pictures, and none of them may be loaded, be
// it from the disk, the network or the page's own data.
TEST_F(UpdatePrompt, ThePageLoadsNothingThatItNames)
{
    TemporaryFolder folder;
    // The local picture is a real one that could be shown. Were the file missing or broken,
    // finding no picture would prove nothing.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString local = (folder / "local.png").qstring();
    picture.save(local);
    // One address for each way of loading: a device that never ends, a file, the server and data
    // within the address.
    const QStringList named = {"file:///dev/zero", QUrl::fromLocalFile(local).toString(),
                               QString::fromStdString(server.address("/picture.png")),
                               "data:image/png;base64,AAAA"};
    hostilePage = "<html><head><link rel=\"stylesheet\" href=\"" +
                  QByteArray::fromStdString(server.address("/style.css")) +
                  "\"></head><body style=\"background-image: url(file:///dev/zero)\"><p>Faster sorting</p>";
    for (const QString& address : named)
        hostilePage += "<img src=\"" + address.toUtf8() + "\">";
    hostilePage += "</body></html>";

    const CAppUpdateInfo entry{
        .wszName = L"Quillmark 7.5", .wszUpdateTo = L"7.5", .wszWebPage = address("/hostile.html")};
    run(entry, true, [&](QDialog& prompt) {
        auto* content = prompt.findChild<QTextBrowser*>();
        // A text document asks for its pictures when it is laid out and drawn, so this makes it
        // ask before the checks below.
        content->viewport()->repaint(); // laid out and drawn, as the screen shows it
        EXPECT_TRUE(content->toPlainText().contains("Faster sorting"));
        // The document returns an invalid value for a resource that it didn't get.
        for (const QString& address : named)
            EXPECT_FALSE(content->document()->resource(QTextDocument::ImageResource, QUrl(address)).isValid())
                << address.toStdString();
        button(prompt, "Cancel")->click();
    });
    // The page itself is the one request; the style sheet and the picture on the same server were
    // not asked for.
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].url.path(), "/hostile.html");
}

// Nothing of the notes may stay in the temporary folder when the prompt is gone before they
// arrive.
TEST_F(UpdatePrompt, NotesThatComeAfterThePromptClosedAreNotKept)
{
    const CAppUpdateInfo entry{
        .wszName = L"Quillmark 7.5", .wszUpdateTo = L"7.5", .wszReadmeUrl = address("/slow-notes.txt")};
    // Doesn't use run(), which would wait for the notes; the prompt closes at once, while the
    // answer is still held back.
    OnNextDialog([](QDialog& prompt) { prompt.done(0); });
    EXPECT_EQ(QMUpdateController::Ask(entry, true), 0);
    // Waits until no thread of the shared pool works any more, so the folder isn't looked at while
    // the notes are still on their way.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 5000));
    // Delivers what a finished thread has posted to this one, as no event loop runs here to do it.
    QCoreApplication::sendPostedEvents();
    // Shows that the notes were asked for at all; otherwise an empty folder would mean nothing.
    ASSERT_EQ(server.requests.size(), 1u);
    const QStringList left = QDir(Platform::Folders::temporary()).entryList({"slow-notes*"});
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST_F(UpdatePrompt, NotesBeyondTheirSizeAreRefused)
{
    // The text alone has the full size allowed, and the paragraph's tags add 7 bytes, so the page
    // is just beyond the limit.
    hostilePage = "<p>" + QByteArray(CAppUpdate::kMaxNotesBytes, 'x') + "</p>";
    const CAppUpdateInfo entry{
        .wszName = L"Quillmark 7.5", .wszUpdateTo = L"7.5", .wszWebPage = address("/hostile.html")};
    run(entry, true, [&](QDialog& prompt) {
        const QString text = prompt.findChild<QTextBrowser*>()->toPlainText();
        EXPECT_TRUE(text.startsWith(QString::fromStdWString(L"Unable to locate file " + entry.wszWebPage +
                                                            L".\n\nThe server sent more than ")))
            << text.toStdString();
        button(prompt, "Cancel")->click();
    });
}

// An announcement has "Learn More" in place of "Install". The entry gives no address for it to
// open, so the button is there but disabled.
TEST_F(UpdatePrompt, AnAnnouncementWithoutAddressCanOnlyBeSkippedOrCancelled)
{
    const CAppUpdateInfo entry{.wszName = L"News",
                               .wszMessage = L"Quillmark at the conference",
                               .wszUpdateTo = L"7.5",
                               .wszReadmeUrl = address("/readme.txt"),
                               .wszType = L"html"};
    EXPECT_EQ(run(entry, false,
                  [](QDialog& prompt) {
                      QPushButton* learnMore = button(prompt, "Learn More");
                      ASSERT_TRUE(learnMore);
                      EXPECT_FALSE(learnMore->isEnabled());
                      button(prompt, "Cancel")->click();
                  }),
              0);
}

TEST_F(UpdatePrompt, ASiteThatInstallsForTheUserRefusesTheInstall)
{
    Common::Preferences::bUserCanApplyUpdates = false;
    const CAppUpdateInfo entry{.wszName = L"Quillmark 7.5",
                               .wszUpdateTo = L"7.5",
                               .wszReadmeUrl = address("/readme.txt"),
                               .wszUrl = address("/p.zip")};
    // The button can still be pressed, and the refusal follows the click: an alert, and 3 in place
    // of the 1 that would start an install.
    EXPECT_EQ(run(entry, true, [](QDialog& prompt) { button(prompt, "Install")->click(); }), 3);
    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with(L"You cannot install updates"));
    Common::Preferences::bUserCanApplyUpdates = true;
}

} // namespace
