/*
 * Checks the conversions between what the layout controls show and the values they stand for, in
 * both directions. Lengths go from text to twips and back, the attributes of a selection are read
 * from an editor and written back with one change, and combo boxes are filled and then asked what
 * they show. The tests share no state, so their order doesn't matter.
 */
#include "addin/dialogs/bibliography/FontControls.h"
#include "addin/dialogs/bibliography/Measurement.h"
#include "addin/dialogs/bibliography/TextAttributes.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QTextEdit>

#include <gtest/gtest.h>

TEST(Measurement, IsReadInAnyUnit)
{
    const QLocale american(QLocale::English, QLocale::UnitedStates), german(QLocale::German);
    // A twip is 1/1440 inch, so 0.5 inch is 720, and 1 cm is 1440 / 2.54 = 566.9, cut towards zero
    // to 566 or -566. A number without a unit counts as inches, text without a number gives no
    // value, and a length too large for an int stops at INT_MAX.
    const struct {
        const char* text;
        std::optional<int> twips;
    } cases[] = {{"0.5", 720},  {"0.5\"", 720}, {"1 cm", 566},           {"-1CM ", -566},
                 {"3 li", 720}, {"3 pi", 720},  {"12 pt", 240},          {"1.270 cm", 720},
                 {"cm", {}},    {"", {}},       {"99999999999", INT_MAX}};
    for (const auto& [text, twips] : cases) {
        EXPECT_EQ(ParseLength(text, american).twips, twips) << text;
        // A decimal point has to be understood beside the German comma: "1.270 cm" is 720 twips
        // here too, not 1270 cm.
        EXPECT_EQ(ParseLength(text, german).twips, twips) << text;
    }
    EXPECT_EQ(localizedMeasurement(720, american), "0.500 in");
    EXPECT_EQ(localizedMeasurement(720, german), "1,270 cm");
    EXPECT_EQ(ParseLength("1,270 cm", german).twips, 720);
}

TEST(TextAttributes, WhatIsMixedStaysAsItWas)
{
    QTextEdit editor;
    SetStyledText(*editor.document(),
                  CStyledString(L"Works", {.face = Face::Bold}) + CStyledString(L" cited"));
    // The selection is "ks c", two bold characters and two plain ones, so bold is mixed while
    // italic is off throughout.
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(3);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);

    TextAttributes attributes = textAttributes(editor);
    EXPECT_EQ(attributes.bold, Qt::PartiallyChecked);
    EXPECT_EQ(attributes.italic, Qt::Unchecked);
    attributes.fontSize = 31;
    setTextAttributes(editor, attributes);
    // The 11 characters split into 3 + 2 + 2 + 4: the size reaches the four selected ones, and the
    // partially checked bold leaves each half as it was.
    EXPECT_EQ(
        styledStringFromAttributedString(*editor.document()).runs(),
        (CStyleRunArray{
            {3, {.face = Face::Bold}}, {2, {.face = Face::Bold, .size = 31}}, {2, {.size = 31}}, {4, {}}}));
}

TEST(FontControls, SizesAreTheTableOnceAndAnyWholeSizeIsShown)
{
    QComboBox sizes;
    InitFontSizesComboBox(sizes, 12);
    EXPECT_EQ(sizes.currentIndex(), 4);
    // 13 is not in the table, so no row is current and the number stands in the edit field alone.
    // The count shows that a refill replaces the earlier rows and adds none for 13.
    InitFontSizesComboBox(sizes, 13);
    EXPECT_EQ(sizes.count(), 16);
    EXPECT_EQ(sizes.currentIndex(), -1);
    EXPECT_EQ(sizes.currentText(), "13");
    InitFontSizesComboBox(sizes, 0);
    EXPECT_EQ(sizes.currentText(), "");
    EXPECT_EQ(sizes.itemText(15), "72");
}

TEST(FontControls, MixedFontsComeFirstAndAFamilyThatIsNotInstalledIsKept)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    QComboBox fonts;
    // An empty family stands for mixed fonts and gets a row of its own, with empty data, above the
    // installed ones.
    InitFontPopUpButton(fonts, QString());
    EXPECT_EQ(fonts.count(), families.size() + 1);
    EXPECT_EQ(fonts.currentIndex(), 0);
    EXPECT_EQ(fonts.currentData().toString(), QString());

    // With a single installed family that extra row is gone again, hence the count without the 1.
    InitFontPopUpButton(fonts, families.last());
    EXPECT_EQ(fonts.count(), families.size());
    EXPECT_EQ(fonts.currentData().toString(), families.last());

    // Choosing OK without touching it leaves the text in the family it had.
    InitFontPopUpButton(fonts, "No Such Family");
    EXPECT_EQ(fonts.currentData().toString(), "No Such Family");
}
