/*
 * Cuts template texts into groups of prefix, field number and suffix, joins them again, and checks
 * how the groups are named for a reference type and which substitutions are made from them. The
 * fixture binds the test engine before each test. TextToGroups needs the type whose field names
 * the text uses, as the groups keep numbers instead of names.
 */
#include "bibstyle/TemplateText.h"
#include "bibstyle/DerivedSettings.h"
#include "foundation/text/Utf8.h"
#include "support/engine/TestEngine.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvane;
using namespace Orvane::StyleUtils;

class TemplateText : public testing::Test {
    void SetUp() override { BindTestEngine(); }
};

// Each group as {prefix, local field number, suffix}.
std::string described(const Groups& groups)
{
    std::wstring text;
    // A group without a field has number 0, which is left out: {Yea} is text alone, {3)} is field
    // 3 and its suffix.
    for (const GroupRec& group : groups) {
        text += (group.barBefore ? L"|{" : L"{") + group.prefix.text() +
                (group.fieldId ? std::to_wstring(group.fieldId) : L"") + group.suffix.text() + L'}';
    }
    return Common::ToUTF8(text);
}

TEST_F(TemplateText, IsCutIntoGroupsAndComesBack)
{
    // A plain space ends a group, where a no-break space holds "in:" to Author. The longest name
    // wins, so "Number of Volumes" is field 9, not field 8 and "of". Case counts, and an unclosed
    // backquote makes text of the rest, bar included.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"", ""},
        {L"Author(Year)", "{2(}{3)}"},
        {L"Author in: Year", "{2 }{in: }{3}"},
        {L"Author\u00A0in:\u00A0Year", "{2\u00A0in:\u00A0}{3}"},
        {L"|Author|, Yea", "|{2}|{, }{Yea}"},
        {L"Number of Volumes. Number of V", "{9. }{8 }{of }{V}"},
        {L"Author\tYear.\tauthor", "{2}{\t}{3.\t}{author}"},
        {L"`a Year` Cited Pages `open |", "{a Year }{16390 }{open |}"},
        {L"`a``b``c`Title", "{`a`bc4}"},
    };
    for (const auto& [text, expected] : cases) {
        const Groups groups = TextToGroups(text, RefType::Generic);
        EXPECT_EQ(described(groups), expected);
        EXPECT_EQ(GroupsToStyledString(groups).text(), text);
    }
}

TEST_F(TemplateText, NamesFieldsAsTheTypeDoes)
{
    // Journal and Issue are the type's names; joined again, the groups take the generic ones, and
    // the line feed comes back as a carriage return.
    const CStyledString text = CStyledString(L"Journal", {.face = Face::Italic}) + L", Issue\n";
    const Groups groups = TextToGroups(text, RefType::JournalArticle);
    EXPECT_EQ(GroupsToStyledString(groups),
              CStyledString(L"Secondary Title", {.face = Face::Italic}) + L", Number\r");

    const int page = MapRefType::GlobaltoQM(RefType::WebPage);
    EXPECT_EQ(GroupsToLabelAndText(page, groups, false).text.text(), L"Website, {IGNORE}\r");
    EXPECT_EQ(GroupsToLabelAndText(page, groups, true).text.text(), L"Website, \r");
    EXPECT_EQ(GroupsToLabelAndText(page, groups, true).label, L"Web Page");
    EXPECT_EQ(GroupsToLabelAndText(999, groups, true).label, L"*INVALID REFERENCE TYPE*");
}

TEST_F(TemplateText, SubstitutionsAreMadeFromTheTemplates)
{
    const TemplateMap templates = {{0, {0, TextToGroups(L"Title|;Volume.", RefType::JournalArticle)}},
                                   {1, {1, TextToGroups(L"Editor|`, trans. `Translator", RefType::Book)}}};
    // Volume becomes field 43 but keeps the bar, semicolon and full stop of its template.
    const FieldSubstitutions made = MakeDefaultFieldSubstiutions(templates);
    EXPECT_EQ(described(made.volumePagesGroups), "|{;43.}");
    EXPECT_EQ(described(made.doiGroups), "|{, 20}");
    EXPECT_EQ(GroupsToStyledString(made.editorTranslatorGroups).text(),
              L"|`, trans. and ed. by `Subsidiary Author");
}

} // namespace
