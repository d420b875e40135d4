/*
 * Checks when a confirmation question is shown and when it is skipped, through scripted alerts and
 * the application's stored preferences.
 */
#include "desktop/shell/confirm/QMConfirmDialogController.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/AlertScript.h"

namespace {

TEST(Confirm, StaysAwayOnceTickedUnlessCancelled)
{
    AlertScript alerts;
    const QMConfirmDialogController question(ConfirmKind::DeleteGroup, L"Delete it?");
    // The box is ticked in both answers, but only the confirmed one counts: after Cancel the
    // question must appear again, and after Delete it returns Yes without an alert.
    alerts.answer(L"Cancel", true);
    EXPECT_EQ(question.doModal(nullptr), ConfirmAnswer::Cancel);
    alerts.answer(L"Delete", true);
    EXPECT_EQ(question.doModal(nullptr), ConfirmAnswer::Yes);
    EXPECT_THAT(alerts.takeTexts(), testing::Each(L"Delete it?\r\rThis action cannot be undone."));

    EXPECT_EQ(question.doModal(nullptr), ConfirmAnswer::Yes);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    // A second domain opened on the same file sees what was really written there, as after a
    // restart, and not just a value held in memory.
    Platform::PreferenceDomain restarted(Platform::PreferenceDomain::application().file());
    EXPECT_EQ(restarted.string("ShowDeleteGroupDialog"), "F");
}

TEST(Confirm, ReadsBothStoredForms)
{
    // A value that is neither form, such as "?", counts as shown, so an unreadable preference
    // never silences the question.
    const std::pair<QString, bool> cases[] = {
        {"T", true}, {"1", true}, {"F", false}, {"0", false}, {"?", true}};
    for (const auto& [stored, shown] : cases) {
        Platform::PreferenceDomain::application().setValue("ShowSaveDialog", stored);
        EXPECT_EQ(QMConfirmDialogController(ConfirmKind::SaveReference).getShowDlgPref(), shown);
    }
}

} // namespace
