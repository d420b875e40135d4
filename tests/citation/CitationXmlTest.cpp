/*
 * Checks the XML form of the values that are kept with a document: citations, layouts, libraries,
 * reference groups, heading styles and figures. Most cases go both ways, through StoreXML to an
 * exact string and through LoadXML back to an equal value. The rest only load, and show what the
 * reader does with damaged, unknown or repeated elements and with nested styles.
 */
#include "citation/xml/CitationXml.h"

#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"

#include <gtest/gtest.h>

using namespace WT;
using Citations = std::vector<Citation>;

namespace {

// EXPECT_TRUE is used because an ASSERT can't stand in a function that returns a value; after a
// failure the caller gets whatever was loaded so far. What the XML doesn't mention keeps its
// default.
template <class T>
T loaded(std::string_view xml)
{
    T value;
    EXPECT_TRUE(LoadXML(xml, value)) << xml;
    return value;
}

// The text is compared exactly, so the order of elements and attributes, and which defaults are
// written, are part of the form.
template <class T>
void expectForm(const T& value, const std::string& xml)
{
    EXPECT_EQ(StoreXML(value), xml);
    EXPECT_TRUE(loaded<T>(xml) == value) << xml;
}

} // namespace

TEST(CitationXml, EachValueHasItsForm)
{
    const CStyledString title = CStyledString(L"A", {.face = Face::Bold}) + L"&";
    // RecordXML goes in as markup, unescaped, while the display text is escaped and only its bold
    // run gets a style element. Empty fields of a citation are left out, unlike those of the
    // layout below.
    expectForm(
        Citations{{.Author = L"Li",
                   .RecNum = L"3",
                   .Hidden = true,
                   .DisplayText = title,
                   .RecordXML = L"<MDL a=\"1\"><b></b></MDL>"}},
        R"(<Quillmark><Cite Hidden="1"><Author>Li</Author><RecNum>3</RecNum><DisplayText><style face="bold">)"
        R"(A</style>&amp;</DisplayText><MDL a="1"><b></b></MDL></Cite></Quillmark>)");
    expectForm(
        LayoutSpec{.Style = L"APA", .HyperlinksEnabled = true},
        "<QMLayout><Style>APA</Style><LeftDelim>{</LeftDelim><RightDelim>}</RightDelim><FontName></FontName>"
        "<FontSize>0</FontSize><ReflistTitle></ReflistTitle><StartingRefnum>1</StartingRefnum>"
        "<FirstLineIndent>0</FirstLineIndent><HangingIndent>720</HangingIndent><LineSpacing>0</LineSpacing>"
        "<SpaceAfter>0</SpaceAfter><HyperlinksEnabled>1</HyperlinksEnabled><HyperlinksVisible>0"
        "</HyperlinksVisible><EnableBibliographyCategories>0</EnableBibliographyCategories></QMLayout>");
    // With false, the three elements after SpaceAfter are left out, those for hyperlinks and
    // bibliography categories.
    EXPECT_TRUE(StoreXML(LayoutSpec(), false).ends_with("</SpaceAfter></QMLayout>"));
    expectForm(LayoutDefaultsSpec{L"Works"},
               "<QMLayoutDefaults><ReflistTitle>Works</ReflistTitle></QMLayoutDefaults>");
    expectForm(
        LiveFormatSpec{.Enabled = false},
        "<QMLiveFormat><Enabled>0</Enabled><ScanUnformatted>1</ScanUnformatted><ScanChanges>1</ScanChanges>"
        "<Suspended>0</Suspended></QMLiveFormat>");
    expectForm(LibrariesUsedSpec{L"a", L"b"},
               "<QMLibraries><Libraries><item>a</item><item>b</item></Libraries></QMLibraries>");
    // The record numbers are given as 5, 3 and written in rising order.
    expectForm(
        LibraryKeysSpec{{"x", {"Mine", {5, 3}}}},
        R"(<Libraries><item db-id="x">Mine<record-ids><item>3</item><item>5</item></record-ids></item>)"
        "</Libraries>");
    expectForm(
        ReferenceGroupsSpec{{.heading = "Books", .records = {{{"QM", "x", "5", ""}}}}},
        "<reference-groups><reference-group><kind>1</kind><heading>Books</heading><alignment>-1</alignment>"
        R"(<records><record><key app="QM" db-id="x">5</key></record></records></reference-group>)"
        "</reference-groups>");
    // A heading without settings still has its element, but without attributes, so that it loads
    // as unset.
    expectForm(
        CategoryHeadingStyles{
            {.font = "Serif", .bold = true, .alignment = ReferenceHeadingAlignment::Centered}, {}},
        R"(<section-heading-styles><category-title font="Serif" bold="1" alignment="1"></category-title>)"
        "<category-heading></category-heading></section-heading-styles>");
    expectForm(Figure{.Image = L"/a.png", .Caption = L"\"x\""},
               R"(<FIGURE IMAGE="/a.png" CAPTION="&quot;x&quot;"></FIGURE>)");
}

TEST(CitationXml, KeepsARecordExactlyAndReplacesWhatXmlForbids)
{
    QMRecord record;
    // The text mixes characters of two and four UTF-8 bytes, quotes, markup and control
    // characters, at a length of more than 80,000 bytes.
    record.SetField(Field::Abstract, std::wstring(40'000, L'é') + L"😀 'a' \"b\" <c>\r\t&");
    record.SetField(Field::SourceLibraryId, L"x");
    record.SetField(Field::RecordNumber, L"7");
    std::string xml;
    AppendRecordXml(xml, record);

    // The record's own XML is nested in the citation's and has to come back byte for byte. In the
    // note, \x01 can't stand in XML and becomes a space, while the carriage return has to survive,
    // though XML parsers read a bare one as a line feed.
    const Citations back =
        loaded<Citations>(StoreXML(Citations{{.Note = L"😀\x01\r", .RecordXML = Common::UTF8ToWide(xml)}}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Note, L"😀 \r");
    EXPECT_TRUE(Common::ToUTF8(back[0].RecordXML) == xml);
    EXPECT_TRUE(RecordKeysOf(back[0].RecordXML) == (RecordKeys{{"QM", "x", "7", ""}}));
}

TEST(CitationXml, DamagedCitationBecomesAWarningThatCanBeStored)
{
    Citations citations;
    // The load reports failure but keeps what it could read: the first citation is whole, and the
    // one that breaks off becomes a warning in its place.
    EXPECT_FALSE(LoadXML("<Quillmark><Cite><Year>1</Year></Cite><Cite><record><a>b", citations));
    EXPECT_TRUE(citations == (Citations{{.Year = L"1"}, MakeWarningCite()}));

    // The warning's text also goes into its record XML, so "<" and "&" have to be escaped there,
    // or the stored citation couldn't be loaded again.
    const Citations warning{MakeWarningCite(L"<a & b")};
    EXPECT_TRUE(loaded<Citations>(StoreXML(warning)) == warning);
}

TEST(CitationXml, SkipsWhatItDoesNotKnow)
{
    // A foreign root element is no error: the load succeeds and gives nothing.
    EXPECT_TRUE(loaded<Citations>("<Other><Cite></Cite></Other>").empty());
    // An unknown element is skipped with its content, so the Style inside New doesn't become the
    // layout's. A number is read up to its first other character: " 12pt" is 12.
    EXPECT_TRUE(loaded<LayoutSpec>("<QMLayout>x<New><Style>no</Style></New><FontSize> 12pt</FontSize>"
                                   "<ShowNotes>0</ShowNotes></QMLayout>") ==
                (LayoutSpec{.FontSize = 12, .ShowNotes = false}));
    // Of two libraries with one id, the first is kept.
    EXPECT_EQ(
        loaded<LibraryKeysSpec>(R"(<Libraries><item db-id="x">1</item><item db-id="x">2</item></Libraries>)")
            .at("x")
            .name,
        "1");
}

TEST(CitationXml, StyledTextKeepsEachRunsLookAndInnerStylesAddToOuterOnes)
{
    const TextStyle symbol{
        .face = Face::Bold | Face::Italic, .size = 14, .characterSet = 2, .font = FontName(L"Symbol")};
    expectForm(
        LayoutDefaultsSpec{CStyledString(L"B", {.face = Face::Bold}) + L"p" + CStyledString(L"I", symbol)},
        R"(<QMLayoutDefaults><ReflistTitle><style face="bold">B</style>p)"
        R"(<style face="bold italic" font="Symbol" charset="2" size="14">I</style></ReflistTitle>)"
        "</QMLayoutDefaults>");

    // An inner style adds its faces to the outer ones: b is bold and italic. The font "default"
    // and the size "50%" leave the outer font and size as they are. The face attribute decides,
    // not the element's name, so the b element gives small caps without bold.
    const std::pair<const char*, CStyledString> cases[] = {
        {R"(<style face="bold">a<style face="italic">b</style></style>)",
         CStyledString(L"a", {.face = Face::Bold}) +
             CStyledString(L"b", {.face = Face::Bold | Face::Italic})},
        {R"(<style face="superscript underline">a</style>)",
         CStyledString(L"a", {.face = Face::Superscript | Face::Underline})},
        {R"(<style font="Serif" size="12"><style font="default" size="50%">a</style></style>)",
         CStyledString(L"a", {.size = 12, .font = FontName(L"Serif")})},
        {R"(<b face="smallcaps">a</b>)", CStyledString(L"a", {.face = Face::SmallCaps})},
    };
    for (const auto& [title, text] : cases) {
        const std::string xml =
            std::string("<QMLayoutDefaults><ReflistTitle>") + title + "</ReflistTitle></QMLayoutDefaults>";
        EXPECT_TRUE(loaded<LayoutDefaultsSpec>(xml).ReflistTitle == text) << title;
    }
}
