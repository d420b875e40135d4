#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "support/AlertScript.h"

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
