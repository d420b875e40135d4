#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "support/AlertScript.h"

#include <QTest>

#include <gmock/gmock.h>

using testing::ElementsAre;

TEST(Failures, AreShownNewestFirstAndOnceEachUnlessCancelledOrWithdrawn)
{
    AlertScript alerts;
    for (const Status status : {Status::NotFound, Status::DatabaseDamaged, Status::Ok, Status::Cancelled,
                                Status::NotFound, Status::Busy})
        EXPECT_EQ(RunReportingFailures([&] { FailOnError(status); }), status == Status::Ok);
    FailureReporter::shared().clearLastError();
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"Service Error: Generic", L"Service Error: Database Seems Damaged"));

    RunReportingFailures([] { ThrowOnError(Status::BadVersion); });
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(L"This library was made by a newer")));
}

// What is reported while held waits for whoever takes it; what is left is shown once the hold ends. A handler
// withdraws what it raised itself, and leaves what was reported before it.
TEST(Failures, WaitWhileHeldAndAreWithdrawnFromTheirMarkOn)
{
    AlertScript alerts;
    std::vector<std::wstring> shown;
    const ScopedAlertPresenter presenter([&](const Alert& alert) {
        shown.push_back(alert.text);
        return AlertAnswer{};
    });
    FailureReporter& reporter = FailureReporter::shared();
    reporter.holdUntil(std::chrono::steady_clock::now() + std::chrono::minutes(1));
    reporter.reportFailure(0, L"Record 5 is damaged.");
    const auto mark = reporter.mark();
    reporter.reportFailure(static_cast<int>(Status::NotFound), L"Not found.");
    reporter.reportFailure(0, L"Record 9 is damaged.");
    QTest::qWait(50);
    EXPECT_THAT(shown, testing::IsEmpty());
    reporter.clearErrorsSince(mark);
    reporter.reportFailure(static_cast<int>(Status::Busy), L"Busy.");
    EXPECT_THAT(reporter.takeReports(), ElementsAre(L"Record 5 is damaged.", L"Busy."));

    reporter.reportFailure(0, L"Record 5 is damaged.");
    reporter.holdUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    QTest::qWait(50);
    EXPECT_THAT(shown, testing::IsEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 5'000));
    EXPECT_THAT(shown, ElementsAre(L"Record 5 is damaged."));
}

// A caller withdraws its own report before the event loop runs again; one from before, as what is held for a
// script, is another's, which neither the latest nor one of its code takes away.
TEST(Failures, AreWithdrawnByTheirCallerAloneBeforeTheEventLoopRuns)
{
    AlertScript alerts;
    FailureReporter& reporter = FailureReporter::shared();
    reporter.holdUntil(std::chrono::steady_clock::now() + std::chrono::minutes(1));
    reporter.reportFailure(static_cast<int>(Status::DatabaseDamaged), L"Damaged.");
    QTest::qWait(0);
    reporter.clearLastError();
    reporter.clearError(static_cast<int>(Status::DatabaseDamaged));
    reporter.reportFailure(static_cast<int>(Status::NotFound), L"Not found.");
    reporter.reportFailure(static_cast<int>(Status::DatabaseDamaged), L"Damaged again.");
    reporter.clearError(static_cast<int>(Status::DatabaseDamaged));
    reporter.clearLastError();
    EXPECT_THAT(reporter.takeReports(), ElementsAre(L"Damaged."));
    reporter.holdUntil({});
}
