/*
 * Tests the sheet that asks for a name to save a content file under, here a style: the name it
 * proposes, the path it makes of the typed name, and the checks that accept() makes before it
 * closes. The sheet is never shown; a test sets the name, calls accept() and reads result() and
 * the alerts. A new QDialog already has the result Rejected, so that value means accept() didn't
 * go through.
 */
#include "ToolsTest.h"

#include "desktop/tools/saveas/SaveAsController.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class SaveAs : public ApplicationTest {
protected:
    void SetUp() override { launch(); }

    static const ContentKindTraits& styles() { return TraitsOf(ContentKind::Style); }
    static CPath userFolder() { return CPath(styles().folder.value()); }

    static QLineEdit& nameOf(SaveAsController& sheet) { return *sheet.findChild<QLineEdit*>("name"); }
    static QPushButton& okOf(SaveAsController& sheet)
    {
        return *sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }
};

} // namespace

TEST_F(SaveAs, ProposesACopyOfAShippedFileAndItsOwnNameOtherwise)
{
    const CPath shipped = Common::Preferences::GetDefaultContentFilePath(styles().shippedFolder) / "APA.qms";
    SaveAsController fromShipped(styles(), shipped, nullptr);
    EXPECT_EQ(nameOf(fromShipped).text(), "APA Copy");

    SaveAsController mine(styles(), userFolder() / "Mine.qms", nullptr);
    EXPECT_EQ(nameOf(mine).text(), "Mine");
    // The extension is added unless the name already ends in it in lower case: "A.qms" stays as it
    // is, while "A.QMS" becomes "A.QMS.qms". Another dot, as in "A.Style", isn't taken for an
    // extension.
    for (const auto& [typed, file] : {std::pair{"My Style", "My Style.qms"},
                                      {"A.Style", "A.Style.qms"},
                                      {"A.qms", "A.qms"},
                                      {"A.QMS", "A.QMS.qms"}}) {
        nameOf(mine).setText(typed);
        EXPECT_EQ(mine.fileURL(), userFolder() / file);
    }
    nameOf(mine).setText("");
    EXPECT_FALSE(okOf(mine).isEnabled());
    EXPECT_TRUE(mine.fileURL().empty());
}

TEST_F(SaveAs, ChecksTheNameBeforeSaving)
{
    // The file has to exist on disk, for the question about replacing depends on it.
    CDir::create(userFolder());
    ASSERT_TRUE(CFileUtils::write(userFolder() / "Taken.qms", "x"));
    SaveAsController sheet(styles(), {}, nullptr);

    // A slash is refused; a colon becomes a dash as it is typed.
    nameOf(sheet).setText("a/b");
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"can't contain “/”")));
    nameOf(sheet).clear();
    QTest::keyClicks(&nameOf(sheet), "a:b");
    EXPECT_EQ(nameOf(sheet).text(), "a-b");

    // A leading dot only brings up a question. No answer is queued, which counts as declining, so
    // the sheet isn't accepted.
    nameOf(sheet).setText(".hidden");
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Rejected) << "declined";
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"reserved for the system")));

    nameOf(sheet).setText("Taken");
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"“Taken” already exists. Do you want to replace it?")));
    EXPECT_EQ(nameOf(sheet).text(), "Taken");
    // The same name goes through once the question is answered with the button that replaces.
    alerts.answer(L"Replace");
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    alerts.takeTexts();
}

TEST_F(SaveAs, NeverWritesIntoTheShippedFolder)
{
    const CPath shipped = Common::Preferences::GetDefaultContentFilePath(styles().shippedFolder);
    // Makes the shipped folder the user's own. The proposed name is that of a copy, so no shipped
    // file would be overwritten, but saving is refused because of the folder alone.
    Common::Preferences::strStylesFolder = shipped.wide();
    SaveAsController sheet(styles(), shipped / "APA.qms", nullptr);
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"default installation directory")));
}
