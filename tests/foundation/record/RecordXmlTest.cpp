/*
 * Tests the XML form of records in both directions. Records are written with RecordXmlDocument or
 * AppendRecordXml, then read back either singly through LoadXML or as a whole export through
 * RecordXmlReader, which hands each record to a callback whose answer decides whether reading goes
 * on. The cases cover exact output, unknown elements, line joining and the ways reading can end.
 */
#include "foundation/record/RecordXml.h"

#include "foundation/record/RecordXmlElements.h"
#include "foundation/record/RecordXmlReader.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

using Result = RecordXmlReader::Result;

namespace {

// A failed load is reported with its XML but does not end the test: the caller still gets whatever
// was read.
QMRecord loaded(std::string_view xml)
{
    QMRecord record;
    EXPECT_TRUE(LoadXML(xml, record)) << xml;
    return record;
}

// Builds an export of count records whose titles end in 0, 1, 2 and so on, so that a reader's
// callback can check their order.
std::string exportOf(int count)
{
    std::string xml = std::string(RecordXml::kDeclaration).append(RecordXml::kExportOpening);
    for (int i = 0; i < count; ++i) {
        QMRecord record;
        record.SetField(Field::Title, L"Über 😀 " + std::to_wstring(i));
        AppendRecordXml(xml, record);
    }
    return xml.append(RecordXml::kExportClosing);
}

} // namespace

TEST(RecordXml, CarriesEveryFieldWithItsStyles)
{
    // Markup characters, a tab, runs of spaces, an empty line and a character outside the 16-bit
    // range all have to survive, as do the style changes between them.
    CStyledString text(L"<a> & \"b\"\t", {.face = Face::Bold | Face::Subscript});
    text.AddStyledText(L" one\r\rtwo 😀 ", {});
    text.AddStyledText(L"α", {.size = 14, .characterSet = 2, .font = FontName(L"S&M")});
    QMRecord record;
    for (const RecordXml::FieldElement& element : RecordXml::kFieldElements)
        record.SetField(element.field, text);
    // Set after the loop, so that these values stand even where the table lists the same fields.
    record.SetField(Field::SourceLibraryId, L"abc");
    record.SetField(Field::SourceRecordNumber, L"12");
    record.SetReferenceType(RefType::Book);
    record.SetReferenceTypeName(L"Book & \"more\"");
    // Both times are above 4,294,967,295 and would be lost in 32 bits.
    record.SetTimestamps({5'000'000'000, 6'000'000'000});

    const QMRecord copy = loaded(RecordXmlDocument(record));
    EXPECT_TRUE(copy == record);
    EXPECT_EQ(copy.GetReferenceTypeName(), record.GetReferenceTypeName());
}

TEST(RecordXml, IsWrittenInGroups)
{
    QMRecord record;
    record.SetField(Field::RecordNumber, L"7");
    record.SetField(Field::SourceLibraryId, L"abc");
    // Each "\r" parts two names, and each name gets its own author element; the comma that ends
    // "WHO," is kept.
    record.SetField(Field::Author, L"Li, Bo\rWHO,");
    // XML 1.0 has no way to carry these two control characters, so each becomes a space: "May" and
    // two spaces.
    record.SetField(Field::Date, L"May\x01\x0B");
    record.SetField(Field::Publisher, CStyledString(L"P", {.face = Face::Bold | Face::Italic}));
    // The first time is written twice, in the key and as added-time. The zero leaves no element at
    // all.
    record.SetTimestamps({100, 0});
    EXPECT_EQ(RecordElementsOf(RecordXmlDocument(record)),
              R"(<record><foreign-keys><key app="QM" db-id="abc" timestamp="100">7</key></foreign-keys>)"
              R"(<ref-type name="">17</ref-type><rec-number>7</rec-number><contributors><authors>)"
              R"(<author>Li, Bo</author><author>WHO,</author></authors></contributors>)"
              R"(<dates><pub-dates><date>May  </date></pub-dates></dates>)"
              R"(<publisher><style face="bold italic">P</style></publisher>)"
              R"(<added-time>100</added-time></record>)");
}

TEST(RecordXml, SkipsWhatItDoesNotKnow)
{
    // An element counts only in its proper place: the title inside "new", the bare full-title, the
    // author among the keywords and the key of another app all leave no field behind. Nested
    // styles add up, so T is both bold and italic, while the default font and the size of 100% set
    // nothing.
    const QMRecord record = loaded(R"(<record> <new><title>no</title></new> <full-title>no</full-title>
        <foreign-keys><key app="QMWeb" db-id="x">9</key></foreign-keys>
        <keywords> <keyword>a</keyword> <author>no</author> <keyword>b</keyword> </keywords>
        <alt-periodical><full-title>J</full-title></alt-periodical>
        <title><style face="bold" font="default" size="100%"><i face="italic">T</i></style></title></record>)");
    QMRecord expected;
    expected.SetField(Field::Keywords, L"a\rb");
    expected.SetField(Field{204}, L"J");
    expected.SetField(Field::Title, CStyledString(L"T", {.face = Face::Bold | Face::Italic}));
    EXPECT_TRUE(record == expected);
}

// A writer may wrap a name over lines; each item comes back as one line, its styles where they were.
TEST(RecordXml, JoinsTheLinesOfEachItem)
{
    // A line break and the blanks around it become one space, or nothing at either end of an item.
    // The two spaces in "Doe,  Jane" stay, having no break between them. The third author is empty
    // but still counts, hence the "\r" at the end of the expected text.
    const QMRecord record =
        loaded("<record><contributors><authors><author>\n  Smith,\n\t<style face=\"bold\">"
               "J.</style>\r\n  Jr.  \n</author><author>Doe,  Jane</author><author>\n</author>"
               "</authors></contributors></record>");
    CStyledString authors(L"Smith, ");
    authors.AddStyledText(L"J.", {.face = Face::Bold});
    authors.AddStyledText(L" Jr.\rDoe,  Jane\r", {});
    EXPECT_TRUE(record.GetField(Field::Author) == authors);

    // One keyword of 100,000 lines: each "w \n " comes back as "w ", and the last space is
    // trimmed, which leaves 199,999 characters.
    std::string many = "<record><keywords><keyword>";
    std::wstring joined;
    for (int line = 0; line < 100'000; ++line) {
        many += "w \n ";
        joined += L"w ";
    }
    joined.pop_back();
    EXPECT_EQ(loaded(many + "</keyword></keywords></record>").GetField(Field::Keywords).text(), joined);
}

TEST(RecordXml, KeepsWhatCameBeforeAnError)
{
    // The bare "&" makes the XML malformed, yet the volume that ended before it stays in the
    // record. A caller must therefore go by the result, not by whether the record is empty.
    QMRecord record;
    EXPECT_FALSE(LoadXML("<record><volume>3</volume><pages>1 & 2</pages></record>", record));
    EXPECT_EQ(record.GetField(Field::Volume).text(), L"3");
    EXPECT_FALSE(LoadXML("<records/>", record));
}

TEST(RecordXmlReader, HandsOverRecordsAsTheyEnd)
{
    constexpr int count = 3000;
    const TemporaryFolder folder;
    int seen = 0;
    // A title out of order makes the callback return false, which ends the reading as Stopped; Ok
    // thus vouches for the order as well.
    RecordXmlReader reader([&](QMRecord&& record) {
        return record.GetField(Field::Title).text() == L"Über 😀 " + std::to_wstring(seen++);
    });
    EXPECT_EQ(reader.readFile(folder.write("export.xml", exportOf(count))), Result::Ok);
    EXPECT_EQ(seen, count);
}

TEST(RecordXmlReader, TellsWhyItEnded)
{
    const std::string xml = exportOf(3);
    int seen = 0;
    // The callback accepts the first record and refuses the second, so the third is never handed
    // over.
    EXPECT_EQ(RecordXmlReader([&](QMRecord&&) { return ++seen < 2; }).read(xml), Result::Stopped);
    EXPECT_EQ(seen, 2);

    const auto accept = [](QMRecord&&) { return true; };
    EXPECT_EQ(RecordXmlReader(accept).read(xml.substr(0, xml.size() - 3)), Result::Failed);
    EXPECT_EQ(RecordXmlReader(accept).readFile("/no/such/file"), Result::Failed);
    // An exception from the callback leaves read() as it was thrown and is not turned into Failed.
    RecordXmlReader throwing([](QMRecord&&) -> bool { throw std::length_error("full"); });
    EXPECT_THROW((void)throwing.read(xml), std::length_error);
}
