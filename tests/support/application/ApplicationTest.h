#pragma once

#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "support/AlertScript.h"
#include "support/FilePanelScript.h"
#include "support/LaunchScript.h"
#include "support/TemporaryFolder.h"
#include "widgets/commands/Command.h"

#include <gtest/gtest.h>

// The real application, with the engine and every feature, in the test's own process. Each test begins with
// no preferences and no documents, and fails if an alert has shown that it did not take. Link
// support_application.
//
//     TEST_F(GroupsTest, CreatesAGroup)
//     {
//         ILibraryWindow& library = launchWithLibrary();
//         EXPECT_TRUE(run("groups.create"));
class ApplicationTest : public testing::Test {
protected:
    ApplicationTest();
    ~ApplicationTest() override;
    // The application ends while what the test made for it is still there, such as the files of its
    // libraries.
    void TearDown() override { end(); }

    // As the program starts. An application that is still running is ended first, without being asked.
    void launch(const std::vector<CPath>& files = {});
    // As the program ends once its event loop has returned: what is still open closes without asking.
    void end();
    // Launches with a new, empty library in `folder`, and with its window active.
    ILibraryWindow& launchWithLibrary(const CPath& name = "Test.qmk");
    // Creates and opens a further one.
    ILibraryWindow& newLibrary(const CPath& name);
    // A test may add features of its own.
    virtual FeatureList createFeatures() { return CreateFeatures(); }

    QMApplicationDelegate& application() const { return *m_application; }
    static QMDocumentController& documents() { return QMDocumentController::shared(); }

    // As from the menu bar of `window`, by default the active one. False when the command is disabled.
    static bool run(std::string_view commandId, QWidget* window = nullptr);
    static CommandState stateOf(std::string_view commandId, QWidget* window = nullptr);
    // Chooses the entry with that title in a submenu that is made when it opens.
    static bool choose(std::string_view submenuId, const QString& title, QWidget* window = nullptr);
    static void activate(QWidget* window);
    // Gives the groups pane of the library's window the keyboard, as a click there would: the commands on
    // its rows apply then.
    static void focusGroups(ILibraryWindow& library);
    // Serves events until a pass serves none and no idle task is due.
    static void settle();

    AlertScript alerts;
    FilePanelScript filePanels;
    LaunchScript launches;
    TemporaryFolder folder;

private:
    std::unique_ptr<QMApplicationDelegate> m_application;
};
