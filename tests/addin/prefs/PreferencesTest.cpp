/*
 * Checks how the add-in's preferences sit on top of the application's: values read through from
 * below, writes land in the add-in's own domain, and numbers out of range are corrected. The
 * fixture lays an overlay of that domain over the shared preferences for the length of a test. It
 * empties both domains at the end, so that no test sees what another stored.
 */
#include "foundation/prefs/Preferences.h"
#include "addin/prefs/CRecentStringList.h"
#include "addin/prefs/QMKeyboardPrefs.h"
#include "addin/prefs/QMPrefs.h"
#include "platform/settings/PreferenceDomain.h"

#include <gtest/gtest.h>

namespace {

class AddinPreferences : public testing::Test {
protected:
    ~AddinPreferences() override
    {
        own.clear();
        PreferenceDomain::application().clear();
    }

    PreferenceDomain& own = QMPrefs::AddinDomain();
    Common::ScopedPreferenceOverlay overlay{own};
};

} // namespace

TEST_F(AddinPreferences, SeeTheApplicationsAndNeverChangeThem)
{
    using Common::Preferences::strOpenExpr;
    PreferenceDomain::application().setValue(strOpenExpr.key(), "[");
    EXPECT_EQ(strOpenExpr.value(), L"[");
    strOpenExpr = L"<";
    EXPECT_EQ(strOpenExpr.value(), L"<");
    EXPECT_EQ(PreferenceDomain::application().string(strOpenExpr.key()), "[");
}

TEST_F(AddinPreferences, ScanIntervalIsCorrected)
{
    for (const auto& [stored, corrected] : {std::pair{0, 1}, {7200, 3600}, {45, 45}}) {
        own.setValue("ScanInterval", stored);
        EXPECT_EQ(QMPrefs::ScanInterval(), corrected);
        // Reading also writes the corrected number back: a stored 0 has become 1, and 7200 has
        // become 3600.
        EXPECT_EQ(own.integer("ScanInterval"), corrected);
    }
}

TEST_F(AddinPreferences, ShortcutCanBeChangedAndRemoved)
{
    using namespace QMKeyboardPrefs;
    EXPECT_TRUE(GetHotKey(1) == (Quillmark::HotKey{'7', 4096, 6656}));
    EXPECT_TRUE(GetHotKey(14).empty() && GetHotKey(-1).empty());

    kFindCitations.setValue({'7', 4096, 1});
    // Only the third number differs from the default, 1 against 6656. That counts as no change, so
    // nothing is stored.
    EXPECT_FALSE(own.contains("QMFindCitations"));
    kFindCitations.setValue({'A', 512, 256});
    EXPECT_EQ(own.string("QMFindCitations"), "65 0512 0256 0000");
    EXPECT_TRUE(GetHotKey(1) == (Quillmark::HotKey{'A', 512, 256}));
    kFindCitations.setValue({});
    // A removed shortcut stays empty instead of going back to the default.
    EXPECT_TRUE(GetHotKey(1).empty());
}

TEST_F(AddinPreferences, RecentListKeepsTheNewestFirst)
{
    CRecentStringList list("Recent Searches", 3);
    for (const wchar_t* text : {L"c", L"b", L"a", L"b", L"d"})
        list.Add(text);
    // Adding b again moves it to the front, giving b, a, c; d then pushes c out of the three
    // places.
    EXPECT_EQ(list.entries(), (std::vector<std::wstring>{L"d", L"b", L"a"}));
    list.Remove(1);
    list.WriteList();

    CRecentStringList shorter("Recent Searches", 1);
    shorter.ReadList();
    EXPECT_EQ(shorter.entries(), std::vector<std::wstring>{L"d"});
}
