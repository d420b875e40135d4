/*
 * Runs XML text through the tree, the event reader and the writer, and compares what comes out.
 * The tree is asked by paths and by walking its elements, while the reader reports to small
 * handlers defined here. Many cases are documents that must be refused, with an error to read
 * afterwards, because they are malformed, too large, too deep or expand too far. The writer is
 * checked for escaping and for closing what was opened.
 */
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"
#include "foundation/xml/CXmlWriter.h"
#include "support/MemoryPeak.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <malloc.h>

using namespace Orvane;

namespace {

std::string repeated(std::string_view text, int count)
{
    std::string result;
    while (count-- > 0)
        result += text;
    return result;
}

// Writes the events down as one string: [ and the name for a start, then the value of k, then
// text, and ] for an end. An element called halt runs the function of that name, which must be set
// before such a document is parsed, since calling an empty std::function throws.
struct Transcript : XmlHandler {
    void startElement(std::string_view name, const XmlAttributeList& attributes) override
    {
        text += '[' + std::string(name) + std::string(attributes.value("k"));
        if (name == "halt")
            halt();
    }
    void endElement(std::string_view) override { text += ']'; }
    void characters(std::string_view piece) override { text += piece; }

    std::string text;
    std::function<void()> halt;
};

} // namespace

TEST(XmlTree, QueriesGiveTheTextOfTheirMatches)
{
    CXMLTree tree("<r xmlns='u' xmlns:dc='v'><a k='1'><b>x</b><b/><b>y &amp; 😀</b></a><a>one<i>in</i>two</a>"
                  "<dc:title k=''>t</dc:title></r>");
    // A dot steps to child elements and a slash to an attribute, starting from the root's own
    // name, so a.b finds nothing. An element without text still gives an empty piece, and text on
    // either side of a child gives two: r.a is the empty first a, then one and two.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"r.a.b", L"x||y & 😀"},
        {L"r.a", L"|one|two"},
        {L"r.a/k", L"1"},
        {L"r.dc:title", L"t"},
        {L"a.b", L""},
        {L"r.z", L""},
        {L"r.", L""},
        {L"r/xmlns", L""},
    };
    for (const auto& [path, expected] : cases) {
        // The old value must be gone even when nothing matches.
        std::wstring text = L"stale";
        // A path that matches nothing is still a valid query; it is get_data that answers false.
        ASSERT_TRUE(tree.set_query(path));
        EXPECT_EQ(tree.get_data(text, L'|'), *expected != 0) << path;
        EXPECT_EQ(text, expected);
    }
    std::wstring value;
    // An empty attribute gives no value, yet it is there: get and contains answer differently.
    EXPECT_FALSE(tree.first(L"r.dc:title").attributes().get(L"k", value));
    EXPECT_TRUE(tree.first(L"r.dc:title").attributes().contains(L"k"));
}

TEST(XmlTree, ElementsOutliveTheirTreeAndMissingOnesAreEmpty)
{
    // The tree is a temporary, gone at the end of this statement, so the element itself has to
    // keep alive the nodes it reaches.
    const CElement mixed = CXMLTree("<r><p>a<i n=' 12x'>b<u>c</u></i>d</p><u>e</u></r>").root().child(L"p");
    // Its own text is a and d; text() below adds what lies inside i and u.
    EXPECT_EQ(mixed.content(), L"ad");
    EXPECT_EQ(mixed.text(), L"abcd");
    EXPECT_EQ(mixed.nodes().size(), 3u);
    EXPECT_EQ(mixed.descendants(L"u").size(), 1u);
    // The number is read from the front of the value: the space is skipped and reading ends at x.
    EXPECT_EQ(mixed.descendant(L"u").parent().attributes().number(L"n"), 12);
    // A missing element can be asked for children in turn, so a chain of calls needs no check at
    // each step.
    EXPECT_FALSE(mixed.child(L"none").child(L"deeper"));
    EXPECT_EQ(mixed.child(L"none").content(), L"");
}

TEST(XmlTree, MalformedAndHostileTextIsRefused)
{
    // Each level names the one before ten times, so e12 would expand to 10^12 times five bytes.
    std::string laughs = "<!DOCTYPE r [<!ENTITY e0 'laugh'>";
    for (int level = 1; level <= 12; ++level)
        laughs += "<!ENTITY e" + std::to_string(level) + " '" +
                  repeated("&e" + std::to_string(level - 1) + ';', 10) + "'>";
    for (const std::string& text : std::vector<std::string>{
             "", "<r><a></r>", "<r><a k='1", "<r>\xC3\x28</r>", "<r/><r/>",
             repeated("<a>", 200000) + repeated("</a>", 200000), laughs + "]><r>&e12;</r>"}) {
        // The earlier document must not survive a failed read: afterwards even the query r, which
        // would match it, is refused.
        CXMLTree tree("<r>earlier</r>");
        EXPECT_FALSE(tree.set_buffer(text)) << text.substr(0, 40);
        EXPECT_NE(tree.error(), "");
        EXPECT_FALSE(tree.set_query(L"r"));
    }
}

// What the tree would make is counted as it is made, so that the refusal comes before the memory is taken.
TEST(XmlTree, ADocumentThatWouldTakeTooMuchIsRefusedAsItIsRead)
{
    // Each case piles up one kind of thing from a modest text: 4 << 20 elements of four bytes are
    // just 16 MB to read.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"elements", "<r>" + repeated("<a/>", 4 << 20) + "</r>"},
        {"attributes", "<r>" + repeated("<a b=''/>", 2 << 20) + "</r>"},
        {"runs", "<r>" + repeated("x<a/>", 2 << 20) + "</r>"},
    };
    for (const auto& [name, text] : cases) {
        // Memory freed by the case before is handed back to the system first, so that it doesn't
        // blur the measurement, which has to begin before the tree is made.
        malloc_trim(0);
        const MemoryPeak peak;
        CXMLTree tree("<r>earlier</r>");
        EXPECT_FALSE(tree.set_buffer(text)) << name;
        EXPECT_EQ(tree.error(), "the document is too large to read") << name;
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), CXMLTree::kMostBytes) << name;
    }
    // An ordinary large document, with 100,000 elements that each have an attribute and a text,
    // still has to be read.
    EXPECT_TRUE(CXMLTree("<r>" + repeated("<a b=''>x</a>", 100000) + "</r>"));
}

TEST(XmlTree, ReadsOtherFilesOnlyWhenAskedTo)
{
    const TemporaryFolder folder;
    const std::string text =
        "<!DOCTYPE r [<!ENTITY e SYSTEM '" + folder.write("part", "secret").utf8() + "'>]><r>&e;</r>";
    const CPath file = folder.write("doc.xml", text);
    // Without the option the document is read, but the entity comes out empty rather than as an
    // error.
    CXMLTree tree(text);
    EXPECT_TRUE(tree);
    EXPECT_EQ(tree.root().content(), L"");
    ASSERT_TRUE(tree.set_file(file, XML_OPTS::ExternalEntities));
    EXPECT_EQ(tree.root().content(), L"secret");
    EXPECT_FALSE(tree.set_file(folder / "missing.xml"));
}

// A file that never ends, as a device, fails the document at its first bad byte.
TEST(XmlTree, AnotherFileThatNeverEndsIsRefused)
{
    const TemporaryFolder folder;
    const CPath file = folder.write("doc.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM '/dev/zero'>]><r>&e;</r>");
    CXMLTree tree;
    EXPECT_FALSE(tree.set_file(file, XML_OPTS::ExternalEntities));
    EXPECT_THAT(tree.error(), testing::HasSubstr("external entity"));
}

TEST(XmlTree, ReadsDeclaredCodePages)
{
    // In windows-1252 these bytes are € and é; read as UTF-8 they would be invalid.
    EXPECT_EQ(CXMLTree("<?xml version='1.0' encoding='windows-1252'?><r>\x80\xE9</r>").root().content(),
              L"€é");
}

// Expat would let them expand it a hundredfold past its first 8 MB.
TEST(XmlReader, RefusesEntitiesThatExpandTheDocumentManyTimesOver)
{
    // Counts the text without keeping it, so the megabytes of expansion are measured but not
    // stored.
    struct Counter : XmlHandler {
        void startElement(std::string_view, const XmlAttributeList&) override {}
        void endElement(std::string_view) override {}
        void characters(std::string_view piece) override { bytes += piece.size(); }
        std::size_t bytes = 0;
    };
    const auto expanded = [](int length, int references) {
        return "<!DOCTYPE r [<!ENTITY e '" + std::string(length, 'x') + "'>]><r>" +
               repeated("&e;", references) + "</r>";
    };
    // The second case expands at about the same rate as the first, 6 MB from some 90 KB, and is
    // read because its total is small. In the last, 11 bytes become three (& and é), so character
    // references shrink the text and must not count as expansion.
    const struct {
        std::string text;
        std::size_t bytes; // Read whole, or 0 where it is refused.
    } cases[] = {
        {expanded(200, 400000), 0},                    // 80 MB, 67 times its size
        {expanded(200, 30000), 6000000},               // 6 MB
        {expanded(8, 3 << 20), std::size_t(24) << 20}, // 24 MB, 2.7 times
        {"<r>" + repeated("&amp;&#xE9;", 2 << 20) + "</r>", std::size_t(6) << 20},
    };
    for (const auto& [text, bytes] : cases) {
        Counter counter;
        CXmlReader reader(counter);
        EXPECT_EQ(reader.parse(text), bytes != 0) << text.size();
        if (bytes == 0)
            EXPECT_THAT(reader.error(), testing::HasSubstr("amplification"));
        else
            EXPECT_EQ(counter.bytes, bytes);
    }
}

// Each names the one before it, so that expanding the last goes as deep as there are entities.
TEST(XmlReader, RefusesMoreEntitiesThanItCanExpand)
{
    // With a count of 3 this declares e0 as x, e1 as &e0; and e2 as &e1;, and the root names e2.
    const auto chained = [](int count) {
        std::string text = "<!DOCTYPE r [<!ENTITY e0 'x'>";
        for (int entity = 1; entity < count; ++entity)
            text += "<!ENTITY e" + std::to_string(entity) + " '&e" + std::to_string(entity - 1) + ";'>";
        return text + "]><r>&e" + std::to_string(count - 1) + ";</r>";
    };
    // The limit itself is still allowed, and the x has to come through the whole chain.
    EXPECT_EQ(CXMLTree(chained(CXmlReader::kMostEntities)).root().content(), L"x");
    CXMLTree tree;
    EXPECT_FALSE(tree.set_buffer(chained(30000)));
    EXPECT_THAT(tree.error(), testing::HasSubstr("too many entities"));
}

// Pieces that follow a long token are held back until they can be read with it at once.
TEST(XmlReader, TakesPiecesThatEndAnywhere)
{
    const std::string value(300000, 'v');
    // Pieces of one byte cut é and λ in two, and pieces of 1000 spread the long attribute and the
    // comment over 300 calls each. Comments leave no trace in the transcript.
    const struct {
        std::string text, transcript;
        std::size_t piece;
    } cases[] = {
        {"<a k='é'>λ&lt;<b/></a>", "[aéλ<[b]]", 1},
        {"<a k='" + value + "'>λ<!--" + value + "--><b/>t</a>", "[a" + value + "λ[b]t]", 1000},
    };
    for (const auto& [text, expected, piece] : cases) {
        Transcript transcript;
        CXmlReader reader(transcript);
        for (std::size_t at = 0; at < text.size(); at += piece)
            ASSERT_TRUE(reader.feed(std::string_view(text).substr(at, piece)));
        // Called without text, parse ends the document; until then the reader can't know that no
        // more is coming.
        EXPECT_TRUE(reader.parse());
        EXPECT_EQ(transcript.text, expected);
    }
}

TEST(XmlReader, EndsWhenTheHandlerStopsOrThrows)
{
    Transcript transcript;
    CXmlReader stopped(transcript), thrown(transcript);
    // The function stops the reader from inside its own callback. The transcript then ends at
    // [a[halt, with neither the end of halt nor the start of b.
    transcript.halt = [&] { stopped.stop(); };
    EXPECT_FALSE(stopped.parse("<a><halt/><b/></a>"));
    EXPECT_TRUE(stopped.stopped());
    EXPECT_EQ(transcript.text, "[a[halt");

    transcript.halt = [] { throw std::out_of_range("no"); };
    // The handler's exception has to reach the caller of parse as it was thrown.
    EXPECT_THROW(thrown.parse("<a><halt/></a>"), std::out_of_range);
}

TEST(XmlWriter, WritesTagsInPairsAndEscapes)
{
    CXmlWriter xml;
    xml.OpenElement(L"a");
    // Attributes go in after their element is opened and before it has any content.
    xml.AddAttribute("k", L"x&\"y'");
    xml.AddElement("n", -42);
    xml.AddElement("t", L"<\t\r\x01é\uFFFF>");
    xml.OpenElement("raw");
    xml.AddXML("<b/>");
    xml.AddElement("e", "");
    xml.CloseElement();
    // Only raw was closed by a call, so a is closed in the output by the writer. Characters that
    // XML can't hold are replaced: 0x01 by a space and U+FFFF by U+FFFD.
    EXPECT_EQ(xml.GetOutput(), "<a k=\"x&amp;&quot;y&apos;\"><n>-42</n><t>&lt;&#x9;&#xD; é\uFFFD&gt;</t>"
                               "<raw><b/></raw><e></e></a>");

    // With false, an ampersand is left as it is, so references already in the text pass through,
    // while < is still escaped.
    CXmlWriter keeping(false);
    keeping.AddElement("a", "&#233;<");
    EXPECT_EQ(keeping.GetOutput(), "<a>&#233;&lt;</a>");
    EXPECT_EQ(MakeEscaped(L"\x1F\n&λ"), L"&#x1F;&#xA;&amp;λ");
}

// Runs of text that need no escaping are copied whole, so each character that does sits before, inside and
// after such a run.
TEST(XmlWriter, EscapesEachCharacterWhereverItSits)
{
    // The literal is split because a hex escape takes in every hex digit that follows: \xA9
    // directly before cd would be read as one number.
    const std::string plain = "ab\xC3\xA9"
                              "cd\xEF\xBF\xBD"
                              "efgh"; // é and U+FFFD stand for themselves
    // AddText must give the written column and MakeEscaped the escaped one. They differ for 0x01,
    // U+FFFE and U+FFFF, which the writer replaces. The last row, U+203F, ends in the same byte as
    // U+FFFF and must stay as it is.
    const struct {
        std::string_view inserted, written, escaped;
    } cases[] = {
        {"", "", ""},
        {"&", "&amp;", "&amp;"},
        {"<>", "&lt;&gt;", "&lt;&gt;"},
        {"\"'", "&quot;&apos;", "&quot;&apos;"},
        {"\t\n", "&#x9;&#xA;", "&#x9;&#xA;"},
        {"\x01", " ", "&#x1;"},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBD", "\xEF\xBF\xBF"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD", "\xEF\xBF\xBE"},
        {"\xE2\x80\xBF", "\xE2\x80\xBF", "\xE2\x80\xBF"},
    };
    for (const auto& [inserted, written, escaped] : cases) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + std::string(inserted) + plain.substr(at);
            CXmlWriter xml;
            xml.AddText(text);
            const auto expected = [&](std::string_view middle) {
                return plain.substr(0, at) + std::string(middle) + plain.substr(at);
            };
            // Some positions fall inside é or U+FFFD, and what is inserted there breaks the
            // character. Of the 14 positions, 3, 7 and 8 are such, and the output is compared just
            // for the valid texts.
            if (Common::IsValidUTF8(text)) {
                EXPECT_EQ(xml.GetOutput(), expected(written)) << at;
                EXPECT_EQ(MakeEscaped(std::string_view(text)), expected(escaped)) << at;
            }
        }
    }
}
