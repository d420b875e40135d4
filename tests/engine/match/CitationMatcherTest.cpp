#include "engine/match/CitationMatcher.h"

#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IRecordListExtension.h"
#include "support/engine/TestLibrary.h"

#include <gtest/gtest.h>

using Ids = std::vector<RecordId>;

namespace {

class Matcher : public testing::Test {
protected:
    ~Matcher() override { Common::Preferences::bUseOtherField.reset(); }

    Ids match(std::wstring_view text)
    {
        return m_matcher.match(text, Engine::LibrariesInUse(), WT::UnformattedSpec()).records;
    }
    WT::Citation citation(std::wstring_view text)
    {
        return m_matcher.match(text, Engine::LibrariesInUse(), WT::UnformattedSpec()).citation;
    }

    TestLibrary library, other{"Other"};
    const RecordId li = library.add(
        {{Field::Author, L"Li, Bo\rSmith, Ann"}, {Field::Year, L"2001"}, {Field::Label, L"007 a"}});
    const RecordId garcia = library.add({{Field::Author, L"García Márquez, G."}, {Field::Title, L"On salt"}});
    const RecordId office =
        library.add({{Field::Author, L"Health,, Education #1,"}, {Field::Year, L"1990, 1991"}});
    const RecordId williams = other.add({{Field::Author, L"Ed Williams"}, {Field::Year, L"2001"}});

private:
    Engine::CitationMatcher m_matcher;
};

} // namespace

TEST_F(Matcher, FindsWhatTheTextCanMean)
{
    const std::pair<const wchar_t*, Ids> cases[] = {
        {L"Li, 2001 #1", {li}},
        {L"#1", {li, williams}},
        {L", 2001", {li, williams}},
        {L"Li, 200", {}},
        {L"Li, 2001 #2", {}},
        {L"Li, 2001 #2147483647", {}},
        {L"Smith, 2001", {}},
        {L"garcia marquez", {garcia}},
        {L"Li`, Bo", {li}},
        {L"Williams", {williams}},
        {L",, on salt", {garcia}},
        {L"NOTE:Li", {}},
        {L"", {}},
    };
    for (const auto& [text, ids] : cases)
        EXPECT_EQ(match(text), ids) << text;
}

TEST_F(Matcher, FindsWhatTheLibraryWindowCopies)
{
    for (const bool byLabel : {false, true}) {
        Common::Preferences::bUseOtherField = byLabel;
        for (const RecordId& id : {li, garcia, office}) {
            std::string text;
            ASSERT_EQ(GetRecordListExtension()->GetTemporaryCitations(*ListOf({id}), text), Status::Ok);
            EXPECT_EQ(match(WT::UnformattedSpec().StripDelimiters(Common::UTF8ToWide(text))), Ids{id})
                << text;
        }
        EXPECT_EQ(match(L"Li, 2001 #1"), Ids{li});
    }
}

TEST_F(Matcher, FollowsChangesOfTheLibrary)
{
    EXPECT_EQ(match(L"Li, 2001"), Ids{li});
    library.change(li, {{Field::Year, L"1999, 2002"}});
    EXPECT_EQ(match(L"Li, 2001"), Ids());
    EXPECT_EQ(match(L"Li, 2002"), Ids{li});
    EXPECT_EQ(match(L"Li, 1999"), Ids{li});
    library.change(garcia, {{Field::Author, L"Li, Wei"}});
    CBasePtr<OVServices::IRecordList> trashed;
    ASSERT_EQ(library->MoveToTrash(*ListOf({li}), nullptr, trashed), Status::Ok);
    EXPECT_EQ(match(L"Li"), Ids{garcia});
    EXPECT_EQ(match(L"Li #1"), Ids());
}

// A surname's records are told apart by the years kept beside them, whether or not they share one.
TEST_F(Matcher, FindsOnlyTheRecordsOfASurnameThatHaveTheYear)
{
    const RecordId wei = library.add({{Field::Author, L"Li, Wei"}, {Field::Year, L"2002"}});
    const RecordId ann = library.add({{Field::Author, L"Li, Ann"}, {Field::Year, L"2001"}});
    const RecordId undated = library.add({{Field::Author, L"LI, Jo"}});
    const std::pair<const wchar_t*, Ids> cases[] = {
        {L"Li, 2001", {li, ann}}, {L"li, 2002", {wei}}, {L"Li", {li, wei, ann, undated}},
        {L"Li, 2003", {}},        {L"Smith, 2001", {}},
    };
    for (const auto& [text, ids] : cases)
        EXPECT_EQ(match(text), ids) << text;
}

// "{, 2018 #4}" is how the library copies a work without an author, "{Li, #1}" one without a date.
TEST_F(Matcher, LeavesOutOnlyAnAuthorOrAYearThatTheRecordHas)
{
    const RecordId anonymous = library.add({{Field::Year, L"2018"}, {Field::Title, L"Open data"}});
    const struct {
        std::wstring text;
        bool excludesAuthor, excludesYear;
    } cases[] = {
        {L", 2001 #1", true, false},
        {L"Li, #1", false, true},
        {L"García Márquez, #2", false, false},
        {L", 2018 #" + std::to_wstring(anonymous.number), false, false},
        {L"#" + std::to_wstring(anonymous.number), false, true},
        {L", 2018", false, false},
        {L", 2001", true, false}, // Two records.
    };
    for (const auto& [text, excludesAuthor, excludesYear] : cases) {
        const WT::Citation cited = citation(text);
        EXPECT_EQ(cited.ExcludeAuth, excludesAuthor) << text;
        EXPECT_EQ(cited.ExcludeYear, excludesYear) << text;
    }
}
