#include "foundation/prefs/Preferences.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/TemporaryFolder.h"

#include <QDirIterator>
#include <gmock/gmock.h>

using namespace Common::Preferences;

TEST(TypedPreferences, AgreeWithTheStore)
{
    PreferenceDomain& store = PreferenceDomain::application();
    EXPECT_EQ(nFindFullTextMaxRecords, 250);
    EXPECT_EQ(strStylesFolder.qstring(), QDir::homePath() + "/Documents/Quillmark/Styles");

    bUseLogFile = false;
    strOpenExpr = L"";
    nFindFullTextMaxRecords = -1;
    EXPECT_EQ(store.value("onlineUseLogFile"), QVariant("0"));
    EXPECT_EQ(strOpenExpr.value(), L"");
    EXPECT_EQ(nFindFullTextMaxRecords, -1);

    for (const auto& [stored, read] :
         {std::pair<QVariant, bool>{"1", true}, {"true", false}, {false, true}}) {
        store.setValue("onlineUseLogFile", stored);
        EXPECT_EQ(bUseLogFile, read);
    }
    store.clear();
    EXPECT_EQ(strOpenExpr.value(), L"{");
}

TEST(TypedPreferences, APasswordNeverReachesOurFiles)
{
    strSyncPassword = L"first-secret";
    strSyncPassword = L"second-secret";
    EXPECT_EQ(strSyncPassword.value(), L"second-secret");
    for (QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         files.hasNext();)
        EXPECT_THAT(ContentsOf(files.next()), testing::Not(testing::HasSubstr("-secret")));
    strSyncPassword = L"";
    EXPECT_EQ(strSyncPassword.value(), L"");
}

TEST(CitationSymbols, MustBeDistinctAndUnambiguous)
{
    const struct {
        const wchar_t *open, *close, *notes, *prefix, *number;
        bool valid;
    } cases[] = {
        {L"{", L"}", L"NOTE:", L"\\", L"#", true},  {L"[[", L"]]", L"", L"p", L"1", true},
        {L"{", L"}", L"NOTE{", L"\\", L"#", false}, {L"{", L"}", L"NOTE:", L"#", L"#", false},
        {L"é", L"}", L"NOTE:", L"\\", L"#", false}, {L"{", L"}", L"NOTE:", L"\\", L" ", false},
        {L"{", L"", L"NOTE:", L"\\", L"#", false},  {L"{", L"}", L"NOTE;", L"\\", L"#", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ValidateCitationSymbols(row.open, row.close, row.notes, row.prefix, row.number), row.valid)
            << &row - cases;
}
