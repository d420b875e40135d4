/*
 * Scripts a spelling source to follow the coordinator from the first check, through a search
 * requested by the panel, to the end of the check. The coordinator is one shared instance, so it
 * must let go of a local source before the next can become its target.
 */
#include "desktop/shell/spelling/QMRefsSpellChecker.h"
#include "desktop/shell/spelling/QMSpellSRC.h"
#include "widgets/spelling/SpellingPanel.h"

namespace {

// Has one misspelling, and one more stretch of clean text once asked whether to end.
struct Source : QMSpellSRC {
    void beginSpellCheck() override { ongoing = true; }
    bool spellCheckIsOngoing() const override { return ongoing; }
    bool checkCurrentBlock() override { return ++checks == 1; }
    bool checkNextBlock() override { return false; }
    void displaySpellPanel() override {}
    bool shouldEndSpellCheck() override { return checks > 2; }
    void endSpellCheck() override { ongoing = false; }

    bool ongoing = false;
    int checks = 0;
};

TEST(SpellCoordinator, DrivesTheLockedTargetFromThePanelToTheEnd)
{
    auto& coordinator = QMRefsSpellChecker::getInstance();
    {
        Source list, window;
        coordinator.checkReference(list);
        coordinator.lockSpellTarget();
        coordinator.makeSpellTarget(window);
        EXPECT_TRUE(list.ongoing);
        emit SpellingPanel::shared().findNextRequested();
        // One check finds the misspelling, the second is clean but too early to end, and the third
        // makes checks > 2 true.
        EXPECT_EQ(list.checks, 3);
        EXPECT_FALSE(list.ongoing);
    }
    Source next;
    coordinator.makeSpellTarget(next);
    EXPECT_EQ(coordinator.spellTarget(), &next);
}

} // namespace
