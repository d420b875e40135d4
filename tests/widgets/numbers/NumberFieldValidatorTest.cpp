/*
 * Types into line edits under a NumberFieldValidator rule, presses Return, and compares the text
 * left and the alerts raised, which an AlertScript collects.
 */
#include "widgets/numbers/NumberFieldValidator.h"
#include "support/AlertScript.h"

#include <QLineEdit>
#include <QTest>
#include <gmock/gmock.h>

TEST(NumberField, EndsWithANumberInItsRange)
{
    // A rule starts with the lowest, highest and default number. Left empty, a field from 1 to 9
    // alerts and one from 0 to 9 does not, though both get the default 5. The fourth value lets a
    // field stay empty; with the fifth as well, a rejected 10 leaves it empty instead of 5.
    const struct {
        NumberFieldValidator::Rule rule;
        const char *typed, *left;
        std::size_t alerts;
    } cases[] = {
        {{1, 9, 5}, "7", "7", 0},        {{0, 99, 5}, "12a3", "3", 0},
        {{1, 9, 5}, "10", "5", 1},       {{1, 9, 5}, "99999999999", "5", 1},
        {{1, 9, 5}, "", "5", 1},         {{0, 9, 5}, "", "5", 0},
        {{1, 9, 5, true}, "", "", 0},    {{-5, 5, 0}, "-3", "-3", 0},
        {{1, 9, 5, true}, "10", "5", 1}, {{1, 9, 5, true, true}, "10", "", 1},
    };
    for (const auto& [rule, typed, left, alertCount] : cases) {
        AlertScript alerts;
        QLineEdit field;
        NumberFieldValidator::addTextField(&field, rule);
        QTest::keyClicks(&field, typed);
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(field.text().toStdString(), left) << typed;
        EXPECT_EQ(alerts.takeTexts().size(), alertCount) << typed;
    }
}

// A value out of the range that the program put in, as one read from a file, stays while the user only
// passes through the field, and goes once the user types one.
TEST(NumberField, LeavesAnUntypedNumberAsItWasGiven)
{
    AlertScript alerts;
    QLineEdit field;
    // The default itself lies outside the range, which the alert below gives as 0 to 1000.
    NumberFieldValidator::addTextField(&field, {.defaultValue = 1500});
    field.setText("1500");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.text(), "1500");
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    // Selected so that typing replaces the text; otherwise the digits would be added to 1500.
    field.selectAll();
    QTest::keyClicks(&field, "2000");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.text(), "1500");
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(L"Please enter an integer between 0 and 1000."));
    // The number put back counts as untyped again, so another Return raises no alert.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

TEST(NumberField, AnEmptyOneIsInNoRange)
{
    AlertScript alerts;
    QLineEdit field;
    EXPECT_FALSE(NumberFieldValidator::isValueInRange(field, 0, 10));
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(L"Please enter an integer between 0 and 10."));
}
