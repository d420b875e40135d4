/*
 * Checks that the preview sets pairs of label and value as paragraphs with a hanging indent as
 * wide as the label.
 */
#include "addin/dialogs/records/RecordPreview.h"

#include <QTextBlock>

#include <gtest/gtest.h>

// A value's later lines and its wrapped ones start where its first line does, after the label.
TEST(RecordPreview, ValuesGoOnUnderThemselvesNotUnderTheLabels)
{
    RecordPreview preview;
    // Labels and values alternate, and a \r within a value starts a new paragraph.
    preview.display({CStyledString(L"Author"), CStyledString(L"Okafor, Chidi\rSmith, Jane A."),
                     CStyledString(L"Year"), CStyledString(L"2019")});

    const QTextDocument& document = *preview.document();
    ASSERT_GE(document.blockCount(), 3);
    const QTextBlock first = document.begin(), second = first.next(), year = second.next();
    EXPECT_EQ(first.text(), "Author: Okafor, Chidi");
    EXPECT_EQ(second.text(), "Smith, Jane A.");
    EXPECT_EQ(year.text(), "Year: 2019");

    // The margin is the width of the label with its colon and space in bold, so it has to be
    // measured in that font.
    QFont bold = document.defaultFont();
    bold.setBold(true);
    const qreal author = QFontMetrics(bold).horizontalAdvance("Author: ");
    EXPECT_EQ(first.blockFormat().leftMargin(), author);
    // Margin and indent add up to 0: the label starts at the edge, and wrapped lines start at the
    // margin.
    EXPECT_EQ(first.blockFormat().textIndent(), -author);
    EXPECT_EQ(second.blockFormat().leftMargin(), author);
    // This paragraph has no label to pull back to the edge.
    EXPECT_EQ(second.blockFormat().textIndent(), 0);
    EXPECT_EQ(year.blockFormat().leftMargin(), QFontMetrics(bold).horizontalAdvance("Year: "));
    EXPECT_LT(year.blockFormat().leftMargin(), author);
}
