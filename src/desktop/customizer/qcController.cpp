/*
 * Runs the customizer's wizard as a state machine over tables of rows. start() picks a table, and
 * the moving methods change m_state and call enterState(), which shows the row's page and runs its
 * enter action. An enter action may itself move on, so one click can pass through several rows
 * before the first call returns. The controller decides and m_pages displays, so m_pages must be
 * set before start(). The work is done through m_hosts, m_components, m_rules and m_files. An
 * update runs through the same rows, but goes back to one of them for each copy found.
 */
#include "desktop/customizer/qcController.h"

#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/InstallRoots.h"
#include "desktop/customizer/SuiteInstaller.h"
#include "desktop/customizer/WordLocation.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventEndpoint.h"
#include "widgets/commands/CommandRouter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace Customizer {

using C = qcController;

// The kind of file that a copy of the application opens, by which the desktop knows the copies.
constexpr auto kLibraryType = "application/x-quillmark-library";

// A row is a page, a name for skipToState(), an action on entering and one on leaving, which
// returns true to stop the move. Neighbouring rows may share a page, so that it is painted before
// the second one's slow action. An empty row closes a run of steps; rows after it are reached by
// name.
struct Tables {
    // The row named "GotWord" stands right after the one that checks for the word processor, so
    // both branches of doCheckForWord() enter it.
    static constexpr C::State kInitial[] = {
        {kSearchPage, nullptr, &C::startToFind},
        {kWelcomePage, nullptr, &C::disableBack},
        {kReadMePage},
        {kLicensePage, nullptr, &C::doAgreeChange},
        {kWordsFoundPage, nullptr, &C::doFoundMSWord},
        {kLocationsPage, "altINKW", &C::doAltINKW},
        {kUpdatingPage, nullptr, &C::doCheckForWord},
        {kUpdatingPage, "GotWord", &C::startToInitialInstall},
        {kSummaryPage, nullptr, &C::setDone, &C::doExit},
        {},
    };
    // Has no search, licence or add-in page: Next on the Read Me page starts the installation.
    static constexpr C::State kAutomatic[] = {
        {kWelcomePage},
        {kReadMePage},
        {kUpdatingPage, nullptr, &C::startToInitialInstall},
        {kSummaryPage, nullptr, &C::setDone, &C::doExit},
        {},
    };
    // The last two rows are alternatives. makeChange() stops at kFinishPage after a change and
    // steps on to kUninstalledPage after an uninstall, so their order and their place right after
    // "Go" matter.
    static constexpr C::State kCustom[] = {
        {kSearchPage, nullptr, &C::startToFind},
        {kComponentsPage, nullptr, &C::showComponents},
        {kWordsFoundPage, nullptr, &C::doFoundMSWord},
        {kLocationsPage, "altINKW", &C::doAltINKW},
        {kServicesPage, nullptr, &C::adjustServSpot},
        {kUpdatingPage, "Go", &C::startToMakeChange},
        {kFinishPage, nullptr, &C::setDone, &C::doCustExit},
        {kUninstalledPage, nullptr, &C::setExit, &C::doUninstallExit},
        {},
    };
    // Two runs of steps: installing ends at row 4, while "doQMWUninstall" at row 6 goes through
    // row 7 to the finish page at row 8.
    static constexpr C::State kInkwell[] = {
        {kSearchPage, nullptr, &C::startToFind},
        {kInkwellWelcomePage, "Start", &C::disableBack, &C::doStartQMWeb},
        {kLocationsPage, "altINKW", &C::doAltINKW},
        {kUpdatingPage, "Go", &C::startToInitialInstall},
        {kInkwellSummaryPage, nullptr, &C::setDone, &C::doExit},
        {},
        {kUpdatingPage, "doQMWUninstall", &C::startToMakeChange},
        {kInkwellSummaryPage, nullptr, &C::setDone, &C::doCustExit},
        {kInkwellFinishPage, nullptr, &C::setDone, &C::doUninstallExit},
        {},
    };
    // The rows from "Found" to doPatchYes() are gone through once for each copy that the user
    // agrees to update, and again on each retry. "Done" and "Nothing" are the two ends.
    static constexpr C::State kUpdate[] = {
        {kUpdateWelcomePage},
        {kReadMePage},
        {kSearchPage, nullptr, &C::patchFindUI},
        {kSearchPage, nullptr, &C::findTheQuillmarks},
        {kCopiesFoundPage, "Found"},
        {kUpdatingPage, nullptr, &C::patchProgressUI},
        {kUpdatingPage, nullptr, &C::doPatchYes},
        {kUpdatedPage, "Done", &C::setDone, &C::doUninstallExit},
        {},
        {kNothingToUpdatePage, "Nothing", &C::setDone, &C::doUninstallExit},
        {},
    };

    // A line of the outline covers up to two pages, and kNoPage fills the place of a second one.
    // Several rows with the same page thus share a line.
    static constexpr C::NavigationLine kInitialLines[] = {
        {"Welcome", {kWelcomePage, kNoPage}},          {"Read Me", {kReadMePage, kNoPage}},
        {"License", {kLicensePage, kNoPage}},          {"Word Add-in", {kWordsFoundPage, kLocationsPage}},
        {"Updating System", {kUpdatingPage, kNoPage}}, {"Summary", {kSummaryPage, kNoPage}},
    };
    static constexpr C::NavigationLine kAutomaticLines[] = {
        {"Welcome", {kWelcomePage, kNoPage}},
        {"Read Me", {kReadMePage, kNoPage}},
        {"Updating System", {kUpdatingPage, kNoPage}},
        {"Summary", {kSummaryPage, kNoPage}},
    };
    static constexpr C::NavigationLine kCustomLines[] = {
        {"Customization", {kComponentsPage, kNoPage}}, {"Word Add-in", {kWordsFoundPage, kLocationsPage}},
        {"Desktop", {kServicesPage, kNoPage}},         {"Updating System", {kUpdatingPage, kNoPage}},
        {"Summary", {kFinishPage, kUninstalledPage}},
    };
    static constexpr C::NavigationLine kUpdateLines[] = {
        {"Welcome", {kUpdateWelcomePage, kNoPage}},    {"Read Me", {kReadMePage, kNoPage}},
        {"Finding Quillmark", {kSearchPage, kNoPage}}, {"Found Quillmark", {kCopiesFoundPage, kNoPage}},
        {"Updating System", {kUpdatingPage, kNoPage}}, {"Summary", {kUpdatedPage, kNothingToUpdatePage}},
    };
    static constexpr C::NavigationLine kInkwellLines[] = {
        {"Welcome", {kInkwellWelcomePage, kNoPage}},
        {"Word Add-in", {kLocationsPage, kNoPage}},
        {"Updating System", {kUpdatingPage, kNoPage}},
        {"Summary", {kInkwellSummaryPage, kInkwellFinishPage}},
    };

    // The search page has no entry, so updateTitleText() clears the title there.
    static constexpr std::pair<int, const char*> kTitles[] = {
        {kWelcomePage, "Welcome to Quillmark R7.1.2"},
        {kReadMePage, "Read Me"},
        {kLicensePage, "End User License Agreement"},
        {kComponentsPage, "Select Components"},
        {kServicesPage, "Quillmark on the Desktop"},
        {kSummaryPage, "Thank you for using Quillmark R7.1.2"},
        {kFinishPage, "Finish"},
        {kUpdatingPage, "Updating System"},
        {kUpdateWelcomePage, "Welcome to Quillmark R7.1.2 Update"},
        {kCopiesFoundPage, "Found Quillmark"},
        {kUpdatedPage, "Finish"},
        {kNothingToUpdatePage, "Finish"},
        {kUninstalledPage, "Finish"},
        {kWordsFoundPage, "Inkwell for Microsoft Word"},
        {kLocationsPage, "Quillmark Inkwell Configuration"},
        {kInkwellWelcomePage, "Welcome to Quillmark Inkwell"},
        {kInkwellSummaryPage, "Finish"},
        {kInkwellFinishPage, "Finish"},
    };
};

qcController::qcController(const QString& rulesFile)
    : m_rules(rulesFile),
      m_model(m_rules),
      m_hosts(m_crumbs),
      m_components(m_files, m_hosts, m_rules),
      m_table(Tables::kInitial),
      m_navigation(Tables::kInitialLines),
      m_custResourceDir(QString::fromStdString(CustomizerResources().string()))
{
}

// The character is kept, since startState() reads it to tell the automatic installation from the
// ordinary one. One that isn't named here starts an initial installation.
void qcController::start(int modeCharacter)
{
    m_mode = modeCharacter;
    if (modeCharacter == kCustomFromMenu) {
        logBanner("**  Custom Install from menu                        **");
        startState(Custom);
    } else if (modeCharacter == kInkwellFromMenu) {
        logBanner("**  Install Quillmark Inkwell            **");
        startState(InkwellInstall);
    } else if (modeCharacter == kUpdate) {
        startPatchState();
    } else {
        startState(InitialInstall);
    }
}

void qcController::startPatchState()
{
    logBanner("**  Patcher Started                                 **");
    startState(Update);
}

// Resets what an earlier run left behind, then picks the table and the outline that belongs to it.
// The two must be changed together, as updateOutlineText() looks up the table's pages in the
// outline.
void qcController::startState(int mode)
{
    // nextState() returns at once while this is set, so a wizard that has ended once couldn't
    // start again without clearing it.
    m_done = false;
    m_addInAlone = mode == InkwellInstall;
    m_backAction = &qcController::skipToPrevState;
    m_pages->setHelpVisible(true);
    // Only the components offer to remove them all; an update removes nothing.
    m_pages->setUninstallShown(mode == Custom, !m_bUninstall);
    if (mode == InitialInstall) {
        m_secretIdentity.clear();
        m_pages->setHelpVisible(false);
        const bool automatic = m_mode == kAutomatic;
        // The tables are arrays of different lengths, which have no common type; the cast to a
        // span gives the two branches one.
        m_table = automatic ? std::span<const State>(Tables::kAutomatic) : Tables::kInitial;
        m_navigation =
            automatic ? std::span<const NavigationLine>(Tables::kAutomaticLines) : Tables::kInitialLines;
    } else if (mode == Custom) {
        m_table = Tables::kCustom, m_navigation = Tables::kCustomLines;
        m_secretIdentity = QStringLiteral("Customizer_Customizer");
    } else if (mode == Update) {
        m_table = Tables::kUpdate, m_navigation = Tables::kUpdateLines;
        m_secretIdentity = QStringLiteral("Customizer_Patcher");
    } else if (mode == InkwellInstall) {
        m_table = Tables::kInkwell, m_navigation = Tables::kInkwellLines;
        m_secretIdentity = QStringLiteral("Customizer_QMWeb_Install");
    }
    // There is no row to leave yet, so nextState() goes straight to row 0. Where that row
    // searches, it moves on by itself, and row 1 is current when this returns.
    m_state = -1;
    m_entered = -1;
    nextState();
}

// Gives kNoPage before the first row is entered, when m_state is -1, and past the table's end.
int qcController::currentPage() const
{
    return m_state >= 0 && m_state < static_cast<int>(m_table.size()) ? row(m_state).page : kNoPage;
}

void qcController::enterState()
{
    // m_cameFrom becomes the row entered before this one, which needn't be a neighbour. Entering
    // row 4 from row 2 sets it to 2, and skipToPrevState() relies on that.
    m_cameFrom = std::exchange(m_entered, m_state);
    // The usual buttons are set before the row's action runs, so that the action can change them.
    // The other way round, each "Done" or disabled Back would be lost.
    m_pages->setBack(m_state != 0, qLocalString("Back"));
    m_pages->setNext(true, qLocalString("Next"));
    if (currentPage() != kNoPage)
        m_pages->showPage(currentPage());
    // Must stay the last step: the action may already have entered another row, and anything after
    // it would work on that one.
    if (m_state >= 0 && row(m_state).enter)
        (this->*row(m_state).enter)();
}

// Runs the row's leave action, then goes one row on unless the action stopped the move, ended the
// wizard or moved by itself.
void qcController::nextState()
{
    if (m_done)
        return;
    const int leaving = m_state;
    if (m_state != -1 && row(m_state).leave && (this->*row(m_state).leave)())
        return;
    updateOutlineText();
    updateTitleText();
    // A leave action may return false after it has jumped. On the Inkwell welcome page, row 1,
    // choice 1 jumps to the locations at row 2; without this test the step below would go on to
    // row 3 and install.
    if (m_state != leaving || m_done)
        return;
    // Two steps instead of one: from row 4 of the initial table to row 6, or from row 2 of the
    // custom one to row 4.
    if (currentPage() == kWordsFoundPage)
        ++m_state; // The alternate locations are reached only by their button.
    ++m_state;
    updateOutlineText();
    updateTitleText();
    enterState();
}

// The leave action runs on going back as well, but its answer is ignored; only m_done stops the
// move.
void qcController::prevState()
{
    if (m_state != -1 && row(m_state).leave)
        (this->*row(m_state).leave)();
    if (m_done)
        return;
    skipToPrevState();
}

// Moves without running the leave action, without looking at m_done and without passing over the
// locations page. Enter actions use it where leaving the row isn't the user's doing.
void qcController::skipToNextState()
{
    ++m_state;
    updateOutlineText();
    updateTitleText();
    enterState();
}

void qcController::skipToPrevState()
{
    if (m_state <= 0)
        return;
    // In the custom table, Back from the services page at row 4 first arrives at the locations at
    // row 3. If row 4 was entered from row 3 it stays there; if it was entered from row 2,
    // m_cameFrom is 2 and it goes on to row 2.
    const int from = m_state--;
    // An updating step is passed over, since going back can't undo it; and so are the alternate locations
    // but on going back from the page that they led to, as only their button leads to them.
    if (from != 1 && m_state > 0 && currentPage() == kUpdatingPage)
        --m_state;
    else if (currentPage() == kLocationsPage && m_cameFrom != m_state)
        --m_state;
    updateOutlineText();
    updateTitleText();
    enterState();
}

// Jumps to the first row with exactly this name, without a leave action. A name that the current
// table lacks changes nothing, so a renamed row must be renamed in the calls too.
void qcController::skipToState(const char* name)
{
    for (int index = 0; index < static_cast<int>(m_table.size()); ++index) {
        if (row(index).name && std::string_view(row(index).name) == name) {
            m_state = index;
            updateOutlineText();
            updateTitleText();
            enterState();
            // Entering the row may have moved m_state further already, so the search must not go
            // on.
            return;
        }
    }
}

// A target outside the table only beeps, and the state stays as it was.
void qcController::skipToRelativeState(int rows)
{
    if (m_state + rows >= static_cast<int>(m_table.size()) || m_state + rows < 0) {
        QApplication::beep();
        return;
    }
    m_state += rows;
    enterState();
}

// The way for an enter action to go on by itself. The texts are set once more after the move, for
// whichever row the chain of actions ended in.
void qcController::doNextState()
{
    nextState();
    updateOutlineText();
    updateTitleText();
}

void qcController::updateOutlineText()
{
    // A page that no line names stays under the line reached.
    if (m_state <= 0)
        m_outlineLine = 0;
    for (int line = 0; m_state > 0 && line < static_cast<int>(m_navigation.size()); ++line)
        if (std::ranges::find(m_navigation[line].pages, currentPage()) !=
            std::end(m_navigation[line].pages)) {
            m_outlineLine = line;
            break;
        }
    QStringList labels;
    for (const NavigationLine& line : m_navigation)
        labels << qLocalString(line.label);
    m_pages->setOutline(labels, m_outlineLine);
}

void qcController::updateTitleText()
{
    for (const auto& [page, title] : Tables::kTitles)
        if (page == currentPage()) {
            m_pages->setTitle(qLocalString(title));
            return;
        }
    m_pages->setTitle({});
}

// Writes eight lines and the extra blanks: with blanksAfter 3, as for the initial installation,
// eleven. The callers pad their text to the width of the frame.
void qcController::logBanner(const char* line, int blanksAfter)
{
    const QString stars = QStringLiteral("******************************************************");
    const QString blank = QStringLiteral("**                                                  **");
    QStringList lines{stars, stars, blank, QString::fromLatin1(line)};
    for (int count = 0; count < blanksAfter; ++count)
        lines << blank;
    lines << QStringLiteral("**    Build number: %1").arg(kBuildNumber) << blank << stars << stars;
    for (const QString& text : lines)
        InstallLog::message(text);
}

// Buttons

void qcController::next()
{
    // The Done or Exit of a page that ends the wizard changes nothing more, so it needn't wait for the word
    // processor, which would leave no way out but closing the window.
    if (atEnd() || !wordQuitHandler())
        nextState();
}

// A page ends the wizard when its enter action is setDone() or setExit(). A new final row needs
// one of the two, or next() would hold it back while the word processor runs.
bool qcController::atEnd() const
{
    return m_state >= 0 && m_state < static_cast<int>(m_table.size()) &&
           (row(m_state).enter == &C::setDone || row(m_state).enter == &C::setExit);
}

void qcController::closeAtEnd()
{
    if (!atEnd())
        return;
    // A window that is closed closes, and the program goes on.
    if (row(m_state).leave == &C::doUninstallExit)
        doCustExit();
    else
        nextState();
}

// True while the word processor runs: the page that asks to quit it shows instead.
bool qcController::wordQuitHandler()
{
    // kWordRunningPage belongs to no row and m_state doesn't move, so currentPage() still names
    // the page to come back to. Retry is the Next button again and leads here once more.
    if (HostDiscovery::isWordRunning()) {
        if (m_pages->shownPage() != kWordRunningPage) {
            m_pages->showPage(kWordRunningPage);
            m_pages->setBack(false, qLocalString("Back"));
            m_pages->setNext(true, qLocalString("Retry"));
            return true;
        }
        return true;
    }
    if (currentPage() != kNoPage)
        m_pages->showPage(currentPage());
    return false;
}

// Gives up the administrator rights before closing, as the normal exits do. mResultCode isn't set
// here; doExit() sets it to kExitedNormally.
void qcController::cancel()
{
    InstallLog::message(QStringLiteral("Quillmark R7 Installer: User Cancelled"));
    m_files.dethenticate();
    m_pages->closeWizard();
}

void qcController::agreeChange(bool agreed)
{
    m_pages->setNext(agreed, qLocalString("Next"));
}

void qcController::doUninstall()
{
    // askUserTitle() gives 1 for its first button and 0 for the second, so 0 is Yes here and
    // everything else leaves the page as it is.
    if (askUserTitle(
            qLocalString("Quillmark R7 Installer"),
            qLocalString("Uninstall will remove all external Quillmark components from your computer.  Are "
                         "you sure you want to do this?"),
            qLocalString("No"), qLocalString("Yes")) != 0)
        return;
    // Set before the jump, because entering "Go" runs makeChange() at once, and that reads it.
    m_bUninstall = true;
    m_pages->setUninstallShown(true, false);
    skipToState("Go");
}

// Its answer is passed on as that of a leave action: true after a No keeps the welcome page, and
// false after the jump lets nextState() see that the state has moved.
bool qcController::doQMWUninstall()
{
    if (askUserTitle(
            qLocalString("Quillmark R7 Installer"),
            qLocalString("Uninstall will remove Quillmark Inkwell from your computer.  Are you sure you "
                         "want to do this?"),
            qLocalString("No"), qLocalString("Yes")) != 0)
        return true;
    m_bUninstall = true;
    m_pages->setUninstallShown(false, false);
    skipToState("doQMWUninstall");
    return false;
}

// The leave action of the Inkwell welcome page, run by nextState(). A choice other than 0, 1 or 2
// jumps nowhere, and nextState() then takes the ordinary step to the next row.
bool qcController::doStartQMWeb()
{
    switch (m_pages->inkwellChoice()) {
    case 0: skipToState("Go"); return false;
    case 1: skipToState("altINKW"); return false;
    case 2: return doQMWUninstall();
    default: return false;
    }
}

// Returns 1 for the default button, 0 for the alternate and -1 for the other one. Note that 1 is
// the first button, which in the uninstall questions is No.
int qcController::askUserTitle(const QString& title, const QString& message, const QString& defaultButton,
                               const QString& alternateButton, const QString& otherButton)
{
    Alert alert{.kind = Alert::Kind::Warning, .text = message.toStdWString(), .title = title.toStdWString()};
    alert.buttons.push_back(defaultButton.isEmpty() ? L"OK" : defaultButton.toStdWString());
    // Runs parallel to the alert's buttons. With a default and an other button but no alternate,
    // it holds 1 and -1, so the second button shown gives -1 and not 0.
    std::vector<int> answers{1};
    // A button without a title isn't there, and the others keep their answers.
    for (const auto& [button, answer] : {std::pair(alternateButton, 0), std::pair(otherButton, -1)})
        if (!button.isEmpty()) {
            alert.buttons.push_back(button.toStdWString());
            answers.push_back(answer);
        }
    // at() throws std::out_of_range for a button number that has no answer.
    return answers.at(static_cast<std::size_t>(PresentAlert(alert).button));
}

// Actions of the tables

// The window shows that it is busy before a step that keeps it from painting.
void qcController::beginLongStep(bool cancellable)
{
    // The repaint comes last, so that the window shows the disabled buttons during the whole step;
    // no event is handled until the step returns.
    m_pages->setBack(false, qLocalString("Back"));
    m_pages->setNext(false, qLocalString("Next"));
    m_pages->setCancelEnabled(cancellable);
    m_pages->repaintNow();
}

void qcController::startToFind()
{
    beginLongStep(true);
    // The word processors are looked up first, as m_components works with m_hosts. The model and
    // the page are renewed after both searches, and the move to the next row comes last.
    m_hosts.constructWordAndStartupPaths();
    m_components.installCheck();
    m_model.refresh();
    m_pages->reloadComponents();
    doNextState();
}

void qcController::startToInitialInstall()
{
    beginLongStep(false);
    initialInstall();
}

void qcController::startToMakeChange()
{
    beginLongStep(false);
    makeChange();
}

// Removes the add-in before it installs it. The wizard goes on whatever the outcome, and the
// summary page is told the answer and why rights were missing, if they were.
void qcController::initialInstall()
{
    logBanner("**  Initial install                                 **", 3);
    m_components.installWordMode(Components::Remove, 0);
    const int answer = m_components.installWordMode(Components::Install, 0);
    if (m_pages)
        m_pages->setInkwellOutcome(answer, m_files.rightsFailure());
    nextState();
}

void qcController::makeChange()
{
    // The add-in's pages ask to remove the add-in, and no other component.
    const int failed =
        m_components.makeChange(m_bUninstall, m_addInAlone ? QLatin1String("inst_Word") : QLatin1String());
    m_pages->setOutcome(failed == 0, m_files.rightsFailure());
    m_pages->setProcessing({});
    // nextState() won't do for the second step: it would run the leave action of the finish page
    // and close the wizard. In the custom table a change goes from row 5 to row 6, an uninstall on
    // to row 7.
    skipToNextState();
    if (m_bUninstall)
        skipToNextState();
}

// The Uninstall button is there again when the user comes back from the pages that hide it.
void qcController::showComponents()
{
    disableBack();
    m_pages->setUninstallShown(true, !m_bUninstall);
}

// On the pages that use this at row 1, Back would enter the search at row 0, which moves forward
// again by itself.
void qcController::disableBack()
{
    m_pages->setBack(false, qLocalString("Back"));
}

// Also the mark by which atEnd() knows a final page. Cancel is disabled, as the work has been done
// by then.
void qcController::setDone()
{
    m_pages->setBack(false, qLocalString("Back"));
    m_pages->setCancelEnabled(false);
    m_pages->setNext(true, qLocalString("Done"));
}

void qcController::setExit()
{
    m_pages->setBack(false, qLocalString("Back"));
    m_pages->setCancelEnabled(false);
    m_pages->setNext(true, qLocalString("Exit"));
}

// enterState() has just enabled Next, so it is set again from the tick on the page; agreeChange()
// then follows each change of it.
void qcController::doAgreeChange()
{
    m_pages->setNext(m_pages->agreed(), qLocalString("Next"));
}

void qcController::doFoundMSWord()
{
    const auto found = m_hosts.wordAndStartupPaths().size();
    const QString program = qLocalString("Quillmark R7 Installer");
    // qmwrite loads the add-in from the suite's own folders, whatever is found.
    const QString qmwrite = qLocalString("qmwrite, the word processor that comes with Quillmark, cites with "
                                         "the add-in as it is installed, without a step of its own.");
    QString text;
    // Three texts, for none, one and several. The sentence on qmwrite comes before each of them.
    if (found == 0)
        text = qLocalString(
            "The %@ could not find Microsoft Word 2008, 2011 nor 2016 installed on this computer.", program);
    else if (found == 1)
        text = qLocalString("The %@ will install the Inkwell add-in for the instance of Microsoft Word 2008, "
                            "2011, or 2016 installed on this computer.",
                            program);
    else
        text = qLocalString("The %@ will install the Inkwell add-in for the %d instances of Microsoft Word "
                            "2008, 2011 or 2016 installed on this computer.",
                            program, static_cast<int>(found));
    m_pages->setWordsFound(qmwrite + ' ' + text);
    m_pages->setUninstallShown(false, false);
}

void qcController::doAltINKW()
{
    m_pages->setUninstallShown(false, false);
    m_pages->reloadLocations();
}

// The page is painted before the check, so that it shows while the lookup runs.
void qcController::doCheckForWord()
{
    InstallLog::install(QStringLiteral("Searching for Microsoft Word"), Components::Check);
    m_pages->repaintNow();
    if (m_hosts.checkWordExists()) {
        InstallLog::message(QStringLiteral("Check For Word: exists in /Applications"));
        skipToState("GotWord");
    } else {
        InstallLog::message(QStringLiteral("Check For Word: does not exist in /Applications"));
        skipToNextState();
    }
}

void qcController::adjustServSpot()
{
    // Asked only of what is newly ticked.
    const auto newlyTicked = [this](QLatin1String method) {
        // An item counts when it is ticked now and wasn't installed at the start. One that was
        // installed and still is gives false, so its choice on the page stays disabled.
        for (int item = 0; item < m_rules.count(); ++item)
            if (m_rules.getItemMethod(item).value_or(QString()).trimmed() == method &&
                m_rules.getItemState(item) == kInstalled && m_rules.getItemInitialState(item) != kInstalled)
                return true;
        return false;
    };
    const bool services = newlyTicked(QLatin1String("inst_Services"));
    const bool spotlight = newlyTicked(QLatin1String("inst_Spotlight"));
    m_pages->setServicesChoiceEnabled(services);
    m_pages->setSpotlightChoiceEnabled(spotlight);
    // With nothing to ask, the page is left from within its own enter action: in the custom table,
    // row 4 goes on to "Go" at row 5, and the change starts without another click.
    if (!services && !spotlight) {
        m_pages->setBack(false, qLocalString("Back"));
        nextState();
    }
}

// The result code is set before the window closes, so that it can be read from then on. Returning
// true tells nextState() not to look for a further row.
bool qcController::doExit()
{
    m_done = true;
    InstallLog::message(QStringLiteral("Quillmark R7 Installer: Exited Normally"));
    m_files.dethenticate();
    mResultCode = kExitedNormally;
    m_pages->closeWizard();
    return true;
}

// Ends like doExit(), but writes no log line and leaves mResultCode as it was.
bool qcController::doCustExit()
{
    m_done = true;
    m_files.dethenticate();
    m_pages->closeWizard();
    return true;
}

bool qcController::doUninstallExit()
{
    doCustExit();
    // As the Quit command does, so that what is open is asked about first.
    QTimer::singleShot(0, qApp, [] {
        // The plain quit is only the fallback for when the router's run() returns false. The timer
        // lets the wizard's own closing return first.
        if (!CommandRouter::shared().run("file.quit", nullptr))
            QApplication::quit();
    });
    return true;
}

// The alternate locations

QString qcController::versionName(const QString& version)
{
    // toInt() gives 0 for an empty text or one that isn't a number, which ends in the default and
    // an empty name. Versions 15 and 16 share one name.
    switch (version.toInt()) {
    case 10: return QStringLiteral("X");
    case 11: return QStringLiteral("2004");
    case 12: return QStringLiteral("2008");
    case 14: return QStringLiteral("2011");
    case 15:
    case 16: return QStringLiteral("2016");
    default: return {};
    }
}

// Locations that the user added are those with a record in m_crumbs; a row out of range isn't one.
bool qcController::isUserLocation(int row) const
{
    return row >= 0 && row < locations().size() && m_crumbs.find(locations()[row]) >= 0;
}

void qcController::addLocation(const QString& word, const QString& startup, const QString& version)
{
    m_crumbs.addWordCrumb(WordLocation{word, startup, version}.record());
    refreshLocations(); // A word processor located by hand joins the list.
}

// The add-in can be installed once there is a word processor, and not once there is none. One located by hand
// where none was found was located to be given it: the add-in is ticked.
void qcController::refreshLocations()
{
    // The list of word processors is renewed first, since the loop below goes by whether there is
    // one now.
    m_hosts.refresh();
    const bool hosts = m_hosts.checkWordExists();
    for (int item = 0; item < m_rules.count(); ++item) {
        if (m_rules.getItemMethod(item).value_or(QString()).trimmed() != QLatin1String("inst_Word"))
            continue;
        // Only an item that was unavailable is ticked, so a tick that the user has taken away
        // stays away. The initial state comes from a check of what is installed, which lets
        // adjustServSpot() and the like tell new ticks from old.
        if (hosts && m_rules.getItemState(item) == kUnavailable) {
            m_rules.setInitialItemState(item, m_components.installWordMode(Components::Check, item));
            m_rules.setItemState(item, kInstalled);
        } else if (!hosts) {
            m_rules.setItemState(item, kUnavailable);
        }
    }
    m_model.refresh();
    m_pages->reloadComponents();
    m_pages->reloadLocations();
}

// Asks for the program, then for its startup folder, and saves the pair. A cancelled panel or an
// unknown version ends it without saving.
void qcController::askUserForWord()
{
    const FilePanelAnswer chosen =
        PresentFilePanel({.kind = FilePanel::Kind::Open,
                          .title = wLocalString("Please locate your installed copy of Microsoft Word")});
    if (!chosen)
        return;
    const QString word = chosen.path().qstring();
    const int version = m_hosts.getMajorVersion(word);
    const QString title = qLocalString("Quillmark R7 Installer");
    if (version == HostDiscovery::kUnknownVersion) {
        askUserTitle(title,
                     qLocalString("The item you picked does not seem to be in a Microsoft Word installation "
                                  "directory.  Please try again."),
                     qLocalString("OK"));
        return;
    }
    const int answer = askUserTitle(
        title,
        qLocalString("If you have configured Word to use a different Startup Folder, Or you are using a "
                     "non-English Language version of Word, Click 'Set' to set the Startup Folder location."),
        qLocalString("No"), qLocalString("Set"));
    QString startup;
    // 0 is Set and 1 is No. Set opens the panel in the program's own folder; No takes the first
    // startup folder known for the program.
    if (answer == 0) {
        if (const FilePanelAnswer folder =
                PresentFilePanel({.kind = FilePanel::Kind::Folder,
                                  .title = wLocalString("Select your Microsoft Word startup folder"),
                                  .folder = QFileInfo(word).absolutePath()}))
            startup = folder.path().qstring();
    } else if (answer == 1) {
        startup = m_hosts.getWordStartupFolders(word).value(0);
    }
    // Still empty when the folder panel was cancelled or no startup folder is known, and then no
    // location is added.
    if (!startup.isEmpty())
        addLocation(word, startup, QString::number(version));
}

void qcController::doACminus(int row)
{
    if (row < 0 || row >= locations().size())
        return;
    // A copy of the text, since deleting the crumb and refreshing both change the list that it
    // came from.
    const QString record = locations()[row];
    if (askUserTitle(qLocalString("Quillmark R7 Installer"),
                     qLocalString("Uninstall Inkwell components from the selected folder, immediately?"),
                     qLocalString("Cancel"), qLocalString("Uninstall")) == 0) {
        // The add-in's files go first, then the user's record of the location, if there is one. A
        // location that was found and not added has no crumb, and only its files are removed.
        for (const QString& file : HostDiscovery::getOldINKWFiles(WordLocation::parse(record).startup))
            m_files.removeFile(file.toStdString());
        if (const int crumb = m_crumbs.find(record); crumb >= 0)
            m_crumbs.deleteWordCrumb(crumb);
        return refreshLocations();
    }
    m_pages->reloadLocations();
}

// Saves a record with the same program and version and the folder chosen now. Cancelling the panel
// changes nothing.
void qcController::doACchange(int row)
{
    if (row < 0 || row >= locations().size())
        return;
    const WordLocation location = WordLocation::parse(locations()[row]);
    if (const FilePanelAnswer folder =
            PresentFilePanel({.kind = FilePanel::Kind::Folder,
                              .title = wLocalString("Select your Microsoft Word startup folder"),
                              .folder = QFileInfo(location.word).absolutePath()}))
        addLocation(location.word, folder.path().qstring(), location.version);
}

void qcController::doACReset(int row)
{
    if (row < 0 || row >= locations().size())
        return;
    // Only a location with a crumb can be reset; for one that was found by itself this does
    // nothing.
    if (const int crumb = m_crumbs.find(locations()[row]); crumb >= 0) {
        m_crumbs.deleteWordCrumb(crumb);
        refreshLocations();
    }
}

// The update

QString qcController::patchTool() const
{
    return m_custResourceDir + QStringLiteral("/applyPatch");
}

// The copies are those that the desktop opens libraries with, and the one in the usual place, which it may
// not know; each is the tree that holds its program.
int qcController::findAllQuillmarks()
{
    m_quillmarks.clear();
    QStringList programs = HostDiscovery::applicationsForType(QLatin1String(kLibraryType));
    const QString usual = QString::fromStdString(SuiteInstaller::program(InstalledSuite()).string());
    // Compared by canonical path, so that a program listed through a symbolic link isn't added a
    // second time.
    const QString canonical = QFileInfo(usual).canonicalFilePath();
    if (QFileInfo(usual).isExecutable() && std::ranges::none_of(programs, [&](const QString& program) {
            return QFileInfo(program).canonicalFilePath() == canonical;
        }))
        programs << usual;
    for (const QString& program : programs) {
        if (QFileInfo(program).fileName().compare(QLatin1String(Platform::kDesktopProgram.data()),
                                                  Qt::CaseInsensitive) != 0)
            continue;
        // Two steps up from the program: "/opt/Quillmark/bin/quillmark" gives "/opt/Quillmark".
        // cleanPath() works on the text alone and doesn't resolve links.
        const QString copy = QDir::cleanPath(program + QStringLiteral("/../.."));
        if (m_quillmarks.contains(copy))
            continue;
        // A trial run of the tool decides whether the copy is offered, so the user is asked only
        // about copies that the patch fits.
        if (patchQuillmark(copy, true) != 0) {
            InstallLog::message(QStringLiteral("Found unpatchable instance: %1.").arg(copy));
        } else {
            m_quillmarks << copy;
            InstallLog::message(QStringLiteral("Found patchable candidate: %1.").arg(copy));
        }
    }
    m_qmCounter = static_cast<int>(m_quillmarks.size());
    m_qmIndex = 0;
    return m_qmCounter;
}

// Returns 0 when the patch was applied, or would be when justTesting is set, and the tool's status
// otherwise. The same arguments serve three runs: with -n for the trial, alone for the update and
// with -C for the list of files.
int qcController::patchQuillmark(const QString& folder, bool justTesting)
{
    qInfo("Update: %s", qUtf8Printable(folder));
    const QStringList arguments{QStringLiteral("-d"), folder, QStringLiteral("-i"),
                                m_custResourceDir + QStringLiteral("/Patchfile.patch")};
    if (justTesting)
        return m_files.launchApp(patchTool(), arguments + QStringList{QStringLiteral("-n")});
    // Only this run changes the copy and needs administrator rights. When it fails, the add-in and
    // the content folders are left as they were.
    if (const int status = m_files.launchRootApp(patchTool(), arguments); status != 0)
        return status;
    // The add-in's builds as the patched copy has them.
    m_components.installWordMode(Components::Remove, 0);
    m_components.installWordMode(Components::Install, 0, folder);
    // Each line that matters names a content file that the patch added, changed or deleted, after a field
    // of the tool's own.
    const QString bundle = QDir(folder).filePath(QStringLiteral("share/quillmark"));
    std::map<QString, QString> changed;
    const QString listing =
        m_files.execCmdLineApp(patchTool(), arguments + QStringList{QStringLiteral("-C")});
    for (const QString& line : listing.split('\n')) {
        // For a copy at "/opt/Q", the line "A,/opt/Q/share/quillmark/Styles/x" passes: two fields,
        // a clean path and one slash after the bundle. "Styles/sub/x" has two slashes and is
        // passed over, and so is a name with a comma, which gives three fields.
        const QStringList fields = line.split(',');
        // Only a file of a kind's folder in the copy's content, named as it lies there.
        if (fields.size() == 2 && QDir::cleanPath(fields[1]) == fields[1] &&
            fields[1].startsWith(bundle + '/') && fields[1].mid(bundle.size() + 1).count('/') == 1)
            changed[fields[1]] = fields[0];
    }
    if (!changed.empty())
        installPatchCategoriesItems(changed, folder);
    return 0;
}

// Carries the patch's changes over to the installed content folders. Whether the file exists in
// the patched copy decides between copying and removing, not the tool's field.
void qcController::installPatchCategoriesItems(const std::map<QString, QString>& changed,
                                               const QString& folder)
{
    if (folder.isEmpty())
        return;
    for (const auto& [path, field] : changed) {
        const QFileInfo file(path);
        const QString category = file.absolutePath();
        // The kind is the name of the folder that holds the file: for "share/quillmark/Styles/x"
        // it is "Styles", and the target is "x" in the content folder for that kind.
        const QString installed = Components::contentFolder(QFileInfo(category).fileName());
        const QString target = QDir(installed).filePath(file.fileName());
        // exists() follows a link and is false when its target is missing, so links are asked
        // about separately; else such a link would count as deleted.
        if (file.exists() || file.isSymLink()) {
            if (m_components.someItemsAtPath(category, installed))
                m_files.copyPath(path.toStdString(), target.toStdString());
        } else if (QFileInfo::exists(target)) {
            m_files.removeFile(target.toStdString());
        }
    }
}

// A row of its own, so that the text is on the screen before the next row starts the search, which
// blocks the window.
void qcController::patchFindUI()
{
    m_pages->setSearching(qLocalString("Looking for the copies of Quillmark R7 on this computer…"));
    m_pages->repaintNow();
    doNextState();
}

// Leaves the search page in either case: for the question about the first copy, or for the page
// that says there is nothing to update.
void qcController::findTheQuillmarks()
{
    disableButtonsInPatch();
    if (findAllQuillmarks() > 0)
        setPatchActions();
    else
        unSetPatchActions("Nothing");
}

void qcController::disableButtonsInPatch()
{
    m_pages->setBack(false, qLocalString("Back"));
    m_pages->setNext(false, qLocalString("Next"));
    m_pages->repaintNow();
}

void qcController::updatePatchTextField(const QString& folder)
{
    m_pages->setPatchQuestion(qLocalString(
        "\nA copy of Quillmark was found at the following location:\n\n%@\n\nWould you like to update this "
        "copy?\n",
        folder));
}

// Replaces the question by an offer to try again, with the reason added when it was the rights
// that failed.
void qcController::patchError(const QString& folder)
{
    QString text = qLocalString("\nAn error occurred while attempting to update a copy of Quillmark at this "
                                "location:\n\n%@\n\nWould you like to try again?\n",
                                folder);
    if (const QString why = m_files.rightsFailure(); !why.isEmpty())
        text += '\n' + why;
    m_pages->setPatchQuestion(text);
}

// value() gives an empty folder when m_qmIndex is past the end of the list, where [] would not be
// allowed.
QString qcController::setupCurrentQuillmark()
{
    const QString folder = m_quillmarks.value(m_qmIndex);
    updatePatchTextField(folder);
    m_pages->setProcessing(qLocalString("Updating: %@", folder));
    return folder;
}

void qcController::setPatchActions()
{
    // The jump must come before offerPatch(), as entering a row sets the buttons back to "Back"
    // and "Next".
    skipToState("Found");
    setupCurrentQuillmark();
    offerPatch();
}

// Yes updates the copy, No passes it over.
void qcController::offerPatch()
{
    // Back serves as No while a copy is being asked about, so its action is exchanged along with
    // its label. unSetPatchActions() puts the usual one back.
    m_backAction = &qcController::doPatchNo;
    m_pages->setBack(true, qLocalString("No"));
    m_pages->setNext(true, qLocalString("Yes"));
    m_pages->setCancelEnabled(true);
}

void qcController::unSetPatchActions(const char* state)
{
    skipToState(state);
    m_backAction = &qcController::skipToPrevState;
}

void qcController::nextQuillmark()
{
    // With two copies, the index goes from 0 to 1 and the second one is asked about; then it
    // reaches 2, and the update is done.
    if (++m_qmIndex < m_qmCounter)
        setPatchActions();
    else
        unSetPatchActions("Done");
}

void qcController::patchProgressUI()
{
    m_pages->repaintNow();
    doNextState();
}

void qcController::doPatchYes()
{
    beginLongStep(false);
    const QString folder = setupCurrentQuillmark();
    m_pages->repaintNow();
    // Trying again asks again for the rights that were refused.
    if (!m_files.rightsFailure().isEmpty())
        m_files.dethenticate();
    // A failure leaves m_qmIndex where it is, so a new Yes tries the same copy again.
    if (patchQuillmark(folder, false) == 0)
        return nextQuillmark();
    // setPatchActions() isn't used here, because it would write the plain question over the error
    // text. Only its jump and its buttons are repeated.
    patchError(folder);
    skipToState("Found");
    offerPatch();
}

} // namespace Customizer
