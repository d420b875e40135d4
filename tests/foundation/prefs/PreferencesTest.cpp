/*
 * Checks that typed preference variables and the application's PreferenceDomain show the same
 * values: an assignment to a variable lands in the store, a change to the store is read back
 * through the variable, and clearing the store brings a default back. A separate table test covers
 * which sets of citation symbols are valid together.
 */
#include "foundation/prefs/Preferences.h"
#include "platform/settings/PreferenceDomain.h"

#include <QDir>
#include <gtest/gtest.h>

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

    // The type stored matters as well as the value: the text "1" reads as true, the text "true" as
    // false, and a QVariant holding the bool false as true.
    for (const auto& [stored, read] :
         {std::pair<QVariant, bool>{"1", true}, {"true", false}, {false, true}}) {
        store.setValue("onlineUseLogFile", stored);
        EXPECT_EQ(bUseLogFile, read);
    }
    // An empty string counts as a value, so the default "{" returns only once the store is
    // cleared.
    store.clear();
    EXPECT_EQ(strOpenExpr.value(), L"{");
}

TEST(CitationSymbols, MustBeDistinctAndUnambiguous)
{
    // Each refused row spoils one thing: a notes mark containing the opening symbol, a prefix
    // equal to the number symbol, a symbol outside ASCII, a blank one, an empty one, and a
    // semicolon.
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
