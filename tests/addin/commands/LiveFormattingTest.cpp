#include "addin/commands/EntryPoint.h"
#include "addin/messages/Failures.h"
#include "addin/prefs/QMPrefs.h"
#include "support/addin/AddinTest.h"

#include <QTest>
#include <QWindow>

namespace {

class LiveFormattingTest : public AddinTest {
protected:
    void type(std::wstring_view typed)
    {
        document->ActiveWindow()->Selection()->TypeText(typed);
        QTest::keyClick(&m_window, Qt::Key_A);
    }
    bool becomes(const std::vector<std::wstring>& shown)
    {
        return QTest::qWaitFor([&] { return citations() == shown; }, 20'000);
    }
    // With live formatting on, in the numbered style.
    bool typedCitationBecomesItsNumber()
    {
        write(L"");
        QMPrefs::strDefaultOutputStyle = std::wstring_view(L"Numbered");
        control("QM.ToggleLiveFormatting").press();
        type(L"Birds {Smith, 2000 #1}");
        return becomes({L"[1]"});
    }

private:
    QWindow m_window;
};

} // namespace

TEST_F(LiveFormattingTest, FollowsTheUserAfterAPause)
{
    write(L"");
    QMPrefs::strDefaultOutputStyle = std::wstring_view(L"Numbered");
    EXPECT_EQ(control("QM.LiveFormattingDropDown").label(), "Live Form&atting is Off");
    control("QM.ToggleLiveFormatting").press();
    EXPECT_EQ(control("QM.LiveFormattingDropDown").label(), "Live Form&atting is On");

    type(L"Birds {Smith, 2000 #1} and {Jones, 1999 #2}");
    ASSERT_TRUE(becomes({L"[1]", L"[2]"}));
    type(L" sing.");
    EXPECT_THAT(text(), testing::StartsWith(L"Birds [1] and [2] sing.\r"));

    model()->GetCitations().at(0)->Delete();
    type(L" ");
    ASSERT_TRUE(becomes({L"[1]"}));

    // Behind the caret, only the full scan finds it.
    QMPrefs::SetScanInterval(1);
    document->ActiveWindow()->Selection()->SetRange(0, 0);
    RangeOf(document, L"sing")->SetText(L"{Brown, 2010 #3}");
    type(L"Some ");
    EXPECT_TRUE(becomes({L"[1]", L"[2]"}));
}

// What the user undoes stays undone: the formatting, then the field, until the citation is typed into.
TEST_F(LiveFormattingTest, LeavesWhatTheUserUndidUntilItIsEdited)
{
    ASSERT_TRUE(typedCitationBecomesItsNumber());

    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    EXPECT_EQ(citations(), std::vector<std::wstring>{L"{Smith, 2000 #1}"});
    EXPECT_FALSE(model()->GetDocState().NeedsReformat());
    EXPECT_EQ(word.undo(document), L"Insert Citation");
    type(L" and {Jones, 1999 #2}");
    ASSERT_TRUE(becomes({L"[1]"}));
    EXPECT_THAT(text(), testing::StartsWith(L"Birds {Smith, 2000 #1} and [1]\r"));

    RangeOf(document, L"#1}")->SetText(L"#1@12}");
    type(L".");
    EXPECT_TRUE(QTest::qWaitFor([&] { return citations().size() == 2; }, 20'000));
}

// Typed again where its field was deleted, a citation is the user's new one, not one that an undo put back.
TEST_F(LiveFormattingTest, FormatsACitationTypedAgainWhereItsFieldWasDeleted)
{
    ASSERT_TRUE(typedCitationBecomesItsNumber());

    model()->GetCitations().at(0)->Delete();
    type(L"{Smith, 2000 #1}");
    EXPECT_TRUE(becomes({L"[1]"}));
    EXPECT_THAT(text(), testing::StartsWith(L"Birds [1]\r"));
}

// The background steps run as commands do, and one that failed holds back none after it.
TEST_F(LiveFormattingTest, GoesOnAfterAStepThatFailed)
{
    write(L"");
    QMPrefs::strDefaultOutputStyle = std::wstring_view(L"Numbered");
    control("QM.ToggleLiveFormatting").press();
    CallEntryPoint([] { throw CUserException(); });
    EXPECT_FALSE(IsCommandRunning());
    type(L"Birds {Smith, 2000 #1}");
    EXPECT_TRUE(becomes({L"[1]"}));
}

// A new document takes the preference's live formatting as it is first updated, and keeps it through being
// unformatted and updated again; one that the user switched off stays off.
TEST_F(LiveFormattingTest, ComesBackAfterUnformattingAsTheDocumentOrThePreferenceHadIt)
{
    const auto label = [&] { return control("QM.LiveFormattingDropDown").label(); };
    for (const bool preference : {true, false}) {
        QMPrefs::bEnableLiveFormatting = preference;
        write(L"Birds {Smith, 2000 #1} sing.");
        const char* const expected = preference ? "Live Form&atting is On" : "Live Form&atting is Off";
        run("QMFormatBibliography");
        EXPECT_EQ(label(), expected);
        run("QMUnformatCitations");
        run("QMFormatBibliography");
        EXPECT_EQ(label(), expected);
    }
    QMPrefs::bEnableLiveFormatting = true;
    write(L"Birds {Smith, 2000 #1} sing.");
    control("QM.ToggleLiveFormatting").press();
    control("QM.ToggleLiveFormatting").press();
    run("QMUnformatCitations");
    run("QMFormatBibliography");
    EXPECT_EQ(label(), "Live Form&atting is Off");
    EXPECT_EQ(citations(), std::vector<std::wstring>{L"(Smith 2000)"});
}

// Turned on, it formats within the step that turns it on: an Undo gives back the text and the setting as they
// were, and a Redo both again.
TEST_F(LiveFormattingTest, TurningItOnIsUndoneWithTheFormattingThatItDid)
{
    write(L"Birds {Smith, 2000 #1} sing.");
    QMPrefs::strDefaultOutputStyle = std::wstring_view(L"Numbered");
    const std::wstring before = text();
    control("QM.ToggleLiveFormatting").press();
    ASSERT_TRUE(becomes({L"[1]"}));
    const std::wstring formatted = text();

    const Writer::RibbonControl& toggle = control("QM.LiveFormattingDropDown");
    EXPECT_EQ(word.undo(document), L"Format Bibliography");
    EXPECT_EQ(text(), before);
    EXPECT_EQ(toggle.label(), "Live Form&atting is Off");
    EXPECT_FALSE(document->Variables()->Exists(L"QM.LiveFormat"));
    EXPECT_EQ(word.redo(document), L"Format Bibliography");
    EXPECT_EQ(text(), formatted);
    EXPECT_EQ(toggle.label(), "Live Form&atting is On");
}
