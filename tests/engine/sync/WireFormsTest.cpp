/*
 * Checks the text forms in which records and group rules travel to the sync server and back.
 * RecordWire turns a RecordDraft into a CSyncChunk, with styles kept apart from the plain text as
 * XML runs of start and length, and applies a chunk to a draft again. GroupSpec swaps the ids in a
 * group's rule for guids on the way out and swaps them back on the way in, through a lookup that
 * the caller supplies.
 */
#include "engine/sync/GroupSpec.h"
#include "engine/sync/RecordWire.h"
#include "foundation/text/Utf8.h"

#include <gmock/gmock.h>

using namespace Engine;
using QMWebSync::CSyncChunk;

namespace {

CStyledString Italic(std::wstring_view before, std::wstring_view italic, std::wstring_view after)
{
    CStyledString text{std::wstring(before)};
    text.AddStyledText(italic, {.face = Face::Italic});
    text.AddStyledText(after, {});
    return text;
}

// Applies a chunk to an empty draft, so the styles of the result can come from `styleRun` alone.
// Key 3 of the chunk's fields is the title.
CStyledString TitleFrom(const std::wstring& styleRun, const std::wstring& title = L"On Drosophila wings")
{
    CSyncChunk chunk{.fields = {{3, title}}, .styleRun = styleRun};
    RecordDraft record;
    RecordWire::Apply(chunk, record);
    return record.styledText(Field::Title);
}

TEST(RecordWire, StylesTravelAsRunsAndComeBackWhereTheyFit)
{
    RecordDraft record;
    record.setStyledText(Field::Title, Italic(L"On ", L"Drosophila", L" wings"));
    CSyncChunk chunk;
    RecordWire::Fill(chunk, record);
    // The plain text goes whole under its field. The run counts characters from 0: "On " takes 0
    // to 2, so "Drosophila" starts at 3 and is 10 long.
    EXPECT_EQ(chunk.fields.at(3), L"On Drosophila wings");
    EXPECT_EQ(
        chunk.styleRun,
        L"<fields><field id=\"title\"><runs><run start=\"3\" length=\"10\" italic=\"1\"></run></runs></field>"
        L"</fields>");
    EXPECT_EQ(TitleFrom(chunk.styleRun), Italic(L"On ", L"Drosophila", L" wings"));

    struct Case {
        const wchar_t* styleRun;
        CStyledString title;
    };
    // The title has 19 characters, so a run from 3 of length 40 would end at 43. The two large
    // numbers are 2^32 + 3 and 2^32 + 10: cut to 32 bits they would read as 3 and 10, a run that
    // fits.
    const Case cases[] = {
        // Not XML, a run past the end, runs that overlap: the text stays whole, without styles.
        {L"<fields><field id=\"title\"><runs><run start=\"3\"", L"On Drosophila wings"},
        {L"<fields><field id=\"title\"><runs><run start=\"3\" length=\"40\" "
         L"italic=\"1\"></run></runs></field></fields>",
         L"On Drosophila wings"},
        {L"<fields><field id=\"title\"><runs><run start=\"3\" length=\"10\" italic=\"1\"></run>"
         L"<run start=\"5\" length=\"2\" bold=\"1\"></run></runs></field></fields>",
         L"On Drosophila wings"},
        // Or past the end by more than 32 bits can count, which are not taken as the rest.
        {L"<fields><field id=\"title\"><runs><run start=\"4294967299\" length=\"10\" "
         L"italic=\"1\"></run></runs></field></fields>",
         L"On Drosophila wings"},
        {L"<fields><field id=\"title\"><runs><run start=\"3\" length=\"4294967306\" "
         L"italic=\"1\"></run></runs></field></fields>",
         L"On Drosophila wings"},
        // Runs out of order are put in order.
        {L"<fields><field id=\"title\"><runs><run start=\"14\" length=\"5\" italic=\"1\"></run>"
         L"<run start=\"3\" length=\"10\" italic=\"1\"></run></runs></field></fields>",
         Italic(L"On ", L"Drosophila", L" ") + Italic(L"", L"wings", L"")},
    };
    for (const Case& each : cases)
        EXPECT_EQ(TitleFrom(each.styleRun), each.title) << Common::ToUTF8(each.styleRun);
}

TEST(RecordWire, OnlyTheContentCountsAsADifference)
{
    RecordDraft record;
    record.setText(Field::Title, "Title");
    record.setText(Field::Rating, "60");
    record.setText(Field::Caption, "Here");
    CSyncChunk chunk;
    RecordWire::Fill(chunk, record);
    // A rating and a caption that differ do not count as a difference of content, while the title
    // and the reference type changed below do.
    chunk.userRating = "100";
    chunk.fields[static_cast<int>(Field::Caption)] = L"There";
    EXPECT_FALSE(RecordWire::ContentDiffers(chunk, record));
    chunk.fields[3] = L"Other";
    chunk.referenceType = 5;
    EXPECT_THAT(RecordWire::DifferingFields(chunk, record),
                testing::ElementsAre(Field::Title, Field::ReferenceType));
    // A control character and U+FFFF each become a space, while a character beyond 16 bits stays.
    // The literal is in pieces because "b" and "c" are hex digits and would be read as part of the
    // escape before them.
    EXPECT_EQ(RecordWire::WireText(L"a\x01"
                                   L"b\xFFFF"
                                   L"c\x1F600"),
              L"a b c\x1F600");
}

TEST(GroupSpec, MembersAreNamedOnePerElement)
{
    // There is no guid for "10", which begins with the known id "1", and the id "set" is spelt
    // like the rule's outer tag. Ids must be matched whole, and only as the content of an element.
    const std::map<std::string, std::string> guids{{"1", "G-1"}, {"set", "G-set"}};
    const auto toGuid = [&](const std::string& id) -> std::optional<std::string> {
        const auto found = guids.find(id);
        return found == guids.end() ? std::nullopt : std::optional(found->second);
    };
    const std::string rule =
        "<set><group>1</group><operator type=\"or\"/><groupset>set</groupset><group>10</group></set>";
    const std::string spec = GroupSpec::Write("SET_SEARCH", rule, toGuid);
    // The rule is escaped, since it is itself XML held as text within XML. The group 10, for which
    // the lookup finds nothing, keeps its id.
    EXPECT_EQ(spec, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><group version=\"1\"><rules><rule>SET_SEARCH;"
                    "&lt;set&gt;&lt;group&gt;G-1&lt;/group&gt;&lt;operator type=&quot;or&quot;/&gt;"
                    "&lt;groupset&gt;G-set&lt;/groupset&gt;&lt;group&gt;10&lt;/group&gt;&lt;/set&gt;</rule></"
                    "rules></group>");
    // The reverse lookup: a guid that is not known, here the "10" left as it was, yields nothing
    // and is again kept, so the rule comes back unchanged.
    const auto back = GroupSpec::Read(spec, [&](const std::string& guid) -> std::optional<std::string> {
        for (const auto& [id, each] : guids)
            if (each == guid)
                return id;
        return std::nullopt;
    });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "SET_SEARCH");
    EXPECT_EQ(back->text, rule);
    EXPECT_EQ(GroupSpec::Write("", "", toGuid), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><group "
                                                "version=\"1\"><rules><rule></rule></rules></group>");
    // An empty rule can be written, but reading one gives no result rather than a rule with an
    // empty name.
    EXPECT_FALSE(GroupSpec::Read("<group version=\"1\"><rules><rule></rule></rules></group>", toGuid));
}

} // namespace
