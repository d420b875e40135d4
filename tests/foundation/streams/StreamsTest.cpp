/*
 * Tests the printing of styled text into RTF, HTML and plain text. A data source drives an IStream
 * through open, write and close, and PrintToFile or PrintToStream turns those calls into bytes of
 * the chosen format. Some tests compare exact bytes and others let LibreOffice read the result.
 * The rest cover passing calls through a ThreadedStream, formatter callbacks, and what is left
 * behind after a failure.
 */
#include "foundation/failure/StatusError.h"
#include "foundation/streams/CFormatterCallback.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/streams/ThreadedStream.h"
#include "support/AlertScript.h"
#include "support/LibreOffice.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

namespace {

using namespace PrintStream;
using namespace std::string_literals;
using testing::HasSubstr;

// Runs one writing function as a whole document: Begin opens the stream, and the single DoNext
// writes, closes and returns false for no more. The function is kept, so the same source can be
// printed again.
class Source : public IDataSource {
public:
    explicit Source(std::function<void(IStream&)> write) : m_write(std::move(write)) {}

    bool Begin(IStream& stream) override
    {
        stream.Open({.leftMargin = 1440, .rightMargin = 1440});
        return true;
    }
    bool DoNext(IStream& stream) override
    {
        m_write(stream);
        stream.Close();
        return false;
    }

private:
    std::function<void(IStream&)> m_write;
};

// Prints one text under one paragraph format and returns the bytes. The paragraph is set first,
// since it has to be in force when the text arrives.
std::string printed(OutputFormat format, const CStyledString& text, const Paragraph& paragraph = {})
{
    Source source([&](IStream& stream) {
        stream.SetParagraph(paragraph);
        WriteStyledText(stream, text);
    });
    std::ostringstream out;
    EXPECT_TRUE(PrintToFile(source, format, out));
    return out.str();
}

TEST(Streams, LibreOfficeReadsWhatWasWritten)
{
    // Holds characters that RTF or HTML must escape, others outside Latin-1, a style change, and a
    // run of 200 letters that is too long for one line of RTF.
    const CStyledString text = CStyledString(L"Café {λ} <a\\b> 😀 \uFB01 ") +
                               CStyledString(L"in vivo", {.face = Face::Italic}) + CStyledString(L" x") +
                               CStyledString(std::wstring(200, L'é') + L"\r");
    const TemporaryFolder folder;
    EXPECT_EQ(LibreOffice::Read(folder.write("a.rtf", printed(OutputFormat::Rtf, text))), text);

    const CStyledString html = LibreOffice::Read(folder.write("a.html", printed(OutputFormat::Html, text)),
                                                 LibreOffice::kHtmlFilter);
    // Only the length of the original is compared, so anything the HTML import adds at the end is
    // let pass.
    EXPECT_EQ(html.Left(text.length()), text);

    const CPath plain = folder.write("a.txt", printed(OutputFormat::Utf8TextWithMark, text));
    EXPECT_EQ(LibreOffice::Read(plain, LibreOffice::kUtf8TextFilter).text(), text.text());
}

TEST(Streams, TextFormatsHaveTheirBytes)
{
    // Both "\n" and "\r" come out as "\r\n", and the spaceAfter of 1 adds a third. Latin-1 has no
    // λ, so "?" stands in for it.
    const std::pair<OutputFormat, std::string> cases[] = {
        {OutputFormat::Latin1Text, "?\xE9\r\n\r\n\r\n"},
        {OutputFormat::Utf8Text, "λé\r\n\r\n\r\n"},
        {OutputFormat::Utf8TextWithMark, "\xEF\xBB\xBFλé\r\n\r\n\r\n"},
    };
    for (const auto& [format, bytes] : cases)
        EXPECT_EQ(printed(format, L"λé\n\r", {.spaceAfter = 1}), bytes);
    // Four bytes a character, lowest first. The s suffix keeps the zero bytes, at which a plain
    // literal would end.
    EXPECT_EQ(printed(OutputFormat::WideText, L"A\r"), "A\0\0\0\r\0\0\0\n\0\0\0"s);
}

TEST(Streams, RtfHasItsTableBeforeTheBody)
{
    EXPECT_EQ(printed(OutputFormat::Rtf, L"Smith\r"),
              "{\\rtf1\\ansi\\ansicpg1252\\deff1\\deflang1033{\\fonttbl{\\f1\\fnil\\fcharset0\\fprq0 Times "
              "New Roman;}}"
              "\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\r\n\\pard\\li0\\ri0\\fi0\\f1\\fs24\r\n"
              "{\\f1\\fs24 Smith\\par }}");
    // RTF takes signed 16-bit numbers: 😀 is the surrogate pair 55357 and 56832, and less 65536
    // these are -10179 and -8704. The "?" is for readers without Unicode.
    EXPECT_THAT(printed(OutputFormat::Rtf, L"😀"), HasSubstr("\\u-10179?\\u-8704?"));
    EXPECT_THAT(printed(OutputFormat::RtfUtf8, L"é"), HasSubstr(" é}"));
    // Small capitals are made by hand: the "b" becomes a capital at three quarters of the size, 18
    // half-points instead of 24.
    EXPECT_THAT(printed(OutputFormat::Rtf, {L"Ab", {.face = Face::SmallCaps}}),
                HasSubstr("\\fs24 A}{\\f1\\fs18 B}"));
    EXPECT_THAT(
        printed(OutputFormat::Rtf, L"a", {.spaceAfter = 2, .tabStops = {{90, TabStop::Alignment::Decimal}}}),
        HasSubstr("\\sa360\\tqdec\\tx90"));
}

TEST(Streams, ALongRtfBodyIsWrittenWholeAfterAFontTableThatKnowsItsLastFont)
{
    // Megabytes of body, which is set aside before the last paragraph brings a font of its own.
    constexpr int kParagraphs = 200'000;
    Source source([&](IStream& stream) {
        for (int i = 0; i < kParagraphs; ++i)
            stream.Write(L"Paragraph " + std::to_wstring(i) + L"\r");
        // Font 2 is first met here, after all the other text, yet it must be listed in the table
        // at the front.
        stream.SetFont({.font = FontName(L"Courier")});
        stream.Write(L"The end\r");
    });
    std::ostringstream out;
    ASSERT_TRUE(PrintToFile(source, OutputFormat::Rtf, out));
    const std::string rtf = out.str();

    const std::size_t courier = rtf.find("{\\f2\\fnil\\fcharset0\\fprq0 Courier;}}\\margl1440");
    std::size_t position = rtf.find("Paragraph 0\\par");
    EXPECT_LT(courier, position);
    // Each search starts where the last one ended, so a paragraph that is missing or out of order
    // ends in npos.
    for (int i = 1; i < kParagraphs && position != std::string::npos; ++i)
        position = rtf.find("{\\f1\\fs24 Paragraph " + std::to_string(i) + "\\par }", position);
    EXPECT_NE(position, std::string::npos);
    EXPECT_TRUE(rtf.ends_with("{\\f2\\fs24 The end\\par }}")) << rtf.substr(rtf.size() - 100);
    // The text itself has no braces, so equal counts mean that every group is closed.
    EXPECT_EQ(std::ranges::count(rtf, '{'), std::ranges::count(rtf, '}'));

    // Into a file, the body is copied behind the table from where it was set aside: the same bytes.
    const TemporaryFolder folder;
    ASSERT_TRUE(PrintToStream(source, OutputFormat::Rtf, folder / "long.rtf"));
    EXPECT_EQ(ContentsOf(folder / "long.rtf"), rtf);
}

// RTF readers ignore a bare line break, so lines may be broken within text without changing it.
TEST(Streams, RtfLinesBreakInsidePlainTextOnly)
{
    // After "{\\f1\\fs24 " the line has 70 columns left; an escape may run past the end of a line, and the
    // next character then begins another.
    const std::pair<std::wstring, std::string> cases[] = {
        {std::wstring(150, L'a'), std::string(70, 'a') + "\r\n" + std::string(80, 'a') + "\r\n"},
        {std::wstring(69, L'a') + L"{\u00e9b", std::string(69, 'a') + "\\{\r\n\\u233?b"},
        {std::wstring(68, L'a') + L"\tb", std::string(68, 'a') + "\\tab \r\nb"},
        {L"a\fb", "a\\page \r\nb"},
    };
    // In the second case "\\{" takes columns 70 and 71 after the 69 letters, so the break follows
    // it. In the third, "\\tab " likewise runs from 69 to 73. A page break starts a new line
    // wherever it stands.
    for (const auto& [text, body] : cases)
        EXPECT_THAT(printed(OutputFormat::Rtf, text + L"\r"), HasSubstr("{\\f1\\fs24 " + body + "\\par }"));
}

TEST(Streams, AThreadedStreamMakesTheCallsInTheirOrderAndPassesOnAFailure)
{
    // Notes each call in one string, so that order and arguments can be compared at once. The
    // failing Write throws before it notes anything.
    class Recording : public IStream {
    public:
        void Open(const PageLayout& layout) override { calls += "open " + std::to_string(layout.leftMargin); }
        void Write(std::wstring_view text) override
        {
            if (text == L"fail")
                throw std::runtime_error("The disk is full.");
            calls += " " + std::string(text.begin(), text.end());
        }
        void Close() override { calls += " close"; }
        void SetFont(const Font& font) override { calls += " size " + std::to_string(font.size); }
        void SetParagraph(const Paragraph& paragraph) override
        {
            calls += " indent " + std::to_string(paragraph.leftIndent);
        }
        std::string calls;
    };
    Recording target;
    {
        // The inner scope destroys the stream before the target's calls are read.
        ThreadedStream stream(target);
        stream.Open({.leftMargin = 9});
        // More than one batch.
        for (int i = 0; i < 5000; ++i) {
            stream.SetFont({.size = static_cast<std::uint16_t>(i % 3)});
            stream.Write(std::to_wstring(i));
        }
        stream.SetParagraph({.leftIndent = 720});
        stream.Close();
    }
    // Size and text alternate 5,000 times, so a call lost, doubled or swapped anywhere changes the
    // string.
    std::string expected = "open 9";
    for (int i = 0; i < 5000; ++i)
        expected += " size " + std::to_string(i % 3) + " " + std::to_string(i);
    EXPECT_EQ(target.calls, expected + " indent 720 close");

    Recording failing;
    ThreadedStream stream(failing);
    // Neither Write reports the failure; it comes out of Close. The target stays empty, so "after"
    // and the close were not passed on once the first call had failed.
    stream.Write(L"fail");
    stream.Write(L"after");
    EXPECT_THROW(stream.Close(), std::runtime_error);
    EXPECT_EQ(failing.calls, "");
}

TEST(Streams, HtmlHasListsLinksAndClosedTags)
{
    // A tab, a number and a tab make a list item, and the first paragraph without them closes the
    // list. The link's address is escaped in both places, while the uppercase HTTP stays plain
    // text. Bold is closed before italic opens.
    const std::pair<CStyledString, const char*> cases[] = {
        {L"\t1\tOne\r\t2\tTwo\rEnd\r", "\r\n<ol>\r\n<li>One<p>\r\n\r\n<li>Two<p>\r\n\r\n</ol>\r\nEnd<p>\r\n"},
        {L"see https://a.b/?c&d\" HTTP://x\r",
         "see <A HREF=\"https://a.b/?c&amp;d&quot;\">https://a.b/?c&amp;d&quot;</A> HTTP://x<p>\r\n"},
        {CStyledString(L"a", {.face = Face::Bold}) + CStyledString(L"b", {.face = Face::Italic}),
         "<b>a</b><i>b</i>"},
    };
    for (const auto& [text, body] : cases)
        EXPECT_THAT(printed(OutputFormat::Html, text), HasSubstr("<body>\r\n"s + body + "</body>"));
}

TEST(Streams, RecordsBecomeParagraphs)
{
    Source source([](IStream& stream) {
        // The leading "\v" is not printed but gives its paragraph a hanging indent of 720, gone
        // again in the next. "Two" has no "\r" of its own; the end of the record closes its
        // paragraph.
        const auto callback = MakeFormatterCallback(stream);
        callback->OnFormatText("\vOne\r", {});
        callback->OnFormatText("Two", {.face = Face::Italic});
        callback->OnEndRecord();
    });
    std::ostringstream out;
    ASSERT_TRUE(PrintToFile(source, OutputFormat::Rtf, out));
    EXPECT_THAT(out.str(),
                HasSubstr("\\li720\\ri0\\fi-720\\f1\\fs24\r\n{\\f1\\fs24 One\\par }\r\n\\pard\\li0"));
    EXPECT_THAT(out.str(), HasSubstr("\\i Two\\par }}"));
}

TEST(Streams, FailuresAreToldAndLeaveTheOldFile)
{
    AlertScript alerts;
    const TemporaryFolder folder;
    const CPath file = folder.write("out.txt", "old");
    Source good([](IStream& stream) { stream.Write(L"new"); });
    Source failing([](IStream&) { throw StatusError(Status::Cancelled); });

    // On Linux, writes to /dev/full fail as if the disk had no space left.
    std::ofstream full("/dev/full");
    EXPECT_FALSE(PrintToFile(good, OutputFormat::Utf8Text, full));
    EXPECT_FALSE(PrintToStream(good, OutputFormat::RecordXml, file));
    EXPECT_FALSE(PrintToStream(good, OutputFormat::Utf8Text, folder / "missing/out.txt"));
    // One alert for each of the three failures above, which return false instead of throwing.
    EXPECT_EQ(alerts.takeTexts().size(), 3u);
    // A StatusError from the source is different: it reaches the caller as an exception. The old
    // file is kept in this case too.
    EXPECT_THROW((void)PrintToStream(failing, OutputFormat::Utf8Text, file), StatusError);
    EXPECT_EQ(ContentsOf(file), "old");

    EXPECT_TRUE(PrintToStream(good, OutputFormat::Utf8Text, file));
    EXPECT_EQ(ContentsOf(file), "new");
}

} // namespace
