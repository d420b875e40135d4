#include "foundation/failure/Alert.h"
#include "widgets/alerts/AlertDialog.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

// The messages of the failures that `work` reports, which then don't fail this test.
std::vector<std::string> FailuresOf(const std::function<void()>& work)
{
    testing::TestPartResultArray results;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        work();
    }
    std::vector<std::string> messages;
    for (int index = 0; index < results.size(); ++index)
        messages.emplace_back(results.GetTestPartResult(index).message());
    return messages;
}

} // namespace

// Every test program watches for what a test leaves unanswered: it fails the test, naming what was shown,
// and declines it, so that the test goes on where it would have waited for a user until it was killed.
TEST(Unanswered, AnAlertWithoutAScriptFailsTheTestAtOnceAndIsDeclined)
{
    AlertAnswer answer;
    EXPECT_THAT(FailuresOf([&] {
                    answer =
                        PresentAlert({.text = L"Replace the library?", .buttons = {L"Replace", L"Cancel"}});
                }),
                testing::ElementsAre(HasSubstr("alert \"Quillmark\": Replace the library?")));
    EXPECT_EQ(answer.button, 1);
    EXPECT_TRUE(answer.unattended);
}

TEST(Unanswered, ModalDialogsThatNobodyWorksFailTheTestAndAreDeclined)
{
    QWidget window;
    window.show();
    QDialog sheet(&window);
    sheet.setWindowTitle("Sign In");
    (new QVBoxLayout(&sheet))->addWidget(new QLabel("Sign in to your online account.", &sheet));
    AlertAnswer answer;
    const std::vector<std::string> failures = FailuresOf([&] {
        sheet.open();
        answer = RunAlertDialog({.text = L"The library has conflicts.\n\nKeep yours or theirs?",
                                 .buttons = {L"Keep Mine", L"Cancel"}});
    });
    EXPECT_THAT(failures,
                UnorderedElementsAre(
                    HasSubstr("dialog \"Sign In\": Sign in to your online account."),
                    HasSubstr("dialog \"Quillmark\": The library has conflicts. | Keep yours or theirs?")));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(answer.button, 1);
}
