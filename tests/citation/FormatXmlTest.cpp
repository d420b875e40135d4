/*
 * Checks the two messages of formatting: the request that StoreXML writes from a FormatSpec, and
 * the response that LoadXML reads into a FormatResult. The request is compared as a whole string,
 * so the order of its elements counts. The response gives each style by its start alone, from
 * which the reader has to work out the runs.
 */
#include "citation/xml/FormatXml.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST(FormatXmlTest, TheRequestSendsEachCitationButNotesWithItsRecord)
{
    WT::FormatSpec spec{.Style = L"APA 6th", .StartingRefnum = 3};
    WT::FormattedCitation plain;
    plain.RecordXML = L"<record><rec-number>1</rec-number></record>";
    // A citation with a note and no record is left out of the request, which therefore has two
    // Cite elements for three citations.
    WT::FormattedCitation noted;
    noted.Note = L"Unpublished.";
    WT::FormattedCitation full;
    full.RecordXML = L"<record><rec-number>2</rec-number></record>";
    full.ExcludeYear = true;
    full.Prefix = L"see <";
    full.Pages = L"12";
    full.Contiguous = true;
    full.NoteID = 4;
    spec.Citations = {plain, noted, full};
    EXPECT_EQ(WT::StoreXML(spec),
              "<REQUEST><Style>APA 6th</Style><StartingRefnum>3</StartingRefnum><Citations>"
              "<Cite><record><rec-number>1</rec-number></record></Cite>"
              "<Cite ExcludeYear=\"1\"><Prefix>see &lt;</Prefix><Pages>12</Pages>"
              "<record><rec-number>2</rec-number></record><Contiguous>1</Contiguous><NoteID>4</NoteID></Cite>"
              "</Citations></REQUEST>");
}

TEST(FormatXmlTest, StylesStartWhereTheResponseSaysAndRunsThatDontFitLeaveTheTextPlain)
{
    WT::FormatResult result;
    ASSERT_TRUE(WT::LoadXML(
        R"(<manuscript><citations>
             <citation><display-text>(Smith 2000)</display-text>
               <styles><style start="1" face="129" font="21" size="10"/><style start="6" face="136"/></styles>
               <reference-data><record><rec-number>1</rec-number><title>Gulls&#127; of&#x85;&#9;coasts</title></record>
               </reference-data></citation>
             <citation><display-text>(Jones)</display-text><styles><style start="0" size="256"/></styles></citation>
             <citation><styles><style start="0" face="1"/></styles><display-text>(Brown)</display-text></citation>
           </citations>
           <reference-list><reference><display-text>Smith, A. 2000.</display-text>
             <indents><indent>0</indent><indent>4</indent><indent/><indent>9</indent></indents></reference></reference-list></manuscript>)",
        result));
    ASSERT_EQ(result.citations.size(), 3u);
    // In "(Smith 2000)" styles start at 1 and 6. The bracket before the first gets a plain run of
    // 1, "Smith" has 6 - 1 = 5 characters, and the last run goes on to the end of the text.
    const CStyleRunArray& runs = result.citations[0].FormattedText.runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].length, 1);
    EXPECT_EQ(runs[0].style, TextStyle());
    EXPECT_EQ(runs[1].length, 5);
    // 129 is 128 + 1, small caps and bold; 136 is 128 + 8, of which small caps alone is kept.
    EXPECT_EQ(runs[1].style.face, Face::Bold | Face::SmallCaps);
    EXPECT_EQ(runs[1].style.font.text(), L"Arial");
    EXPECT_EQ(runs[1].style.size, 10);
    EXPECT_EQ(runs[2].style.face, Face::SmallCaps);
    // The two control characters &#127; and &#x85; are dropped, while the tab is kept as a
    // reference.
    EXPECT_EQ(result.citations[0].RecordXML,
              L"<record><rec-number>1</rec-number><title>Gulls of&#x9;coasts</title></record>");
    // A size of 256 is refused, and styles that come before their text have nothing to apply to.
    // Both citations keep their text, without styles.
    EXPECT_EQ(result.citations[1].FormattedText, CStyledString(L"(Jones)"));
    EXPECT_EQ(result.citations[2].FormattedText, CStyledString(L"(Brown)"));
    ASSERT_EQ(result.referenceList.size(), 1u);
    // An empty indent counts as 0 instead of being skipped, so that 9 stays the fourth.
    EXPECT_THAT(result.referenceList[0].Indents, ElementsAre(0, 4, 0, 9));

    EXPECT_FALSE(WT::LoadXML("<manuscript><citations><citation>", result));
}
