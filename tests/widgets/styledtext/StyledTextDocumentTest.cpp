/*
 * Checks the ways between styled text and a QTextDocument. SetStyledText fills a document that
 * styledStringFromAttributedString and SelectedStyledText read back, while a DocumentStream writes
 * paragraphs, fonts and text into one as they come, directly or through a formatter callback. The
 * last test sends the same text into a single document and into a chain of documents joined by
 * continueIn, then compares the paragraphs of both. Each test builds its own documents, so none
 * depends on another.
 */
#include "widgets/styledtext/StyledTextDocument.h"
#include "foundation/streams/CFormatterCallback.h"
#include "widgets/styledtext/DocumentStream.h"

#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(StyledTextDocument, KeepsStylesAndBreaksBothWays)
{
    const CStyledString text =
        CStyledString(L"a😀\r", {.face = Face::Bold | Face::Italic}) + L"b\nc\u00a0\r\r" +
        CStyledString(L"2", {.face = Face::Subscript | Face::Underline | Face::SmallCaps, .size = 31}) +
        CStyledString(L"x", {.face = Face::Superscript, .font = FontName(L"No Such Font")});
    QTextDocument document("before");
    SetStyledText(document, text);
    EXPECT_EQ(styledStringFromAttributedString(document), text);
    EXPECT_FALSE(document.isUndoAvailable());

    // Positions in a document count UTF-16 units, and the emoji takes two of them: "a" is at 0,
    // the emoji at 1 and 2, the paragraph break at 3 and "b" at 4. Selecting 1 to 5 is therefore
    // three characters of the styled string, from index 1.
    QTextCursor cursor(&document);
    cursor.setPosition(1);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    EXPECT_EQ(SelectedStyledText(cursor), text.Mid(1, 3));
}

TEST(StyledTextDocument, TheBaseFontComesBackAsTheDefault)
{
    QTextDocument document;
    document.setDefaultFont(QFont("Serif", 14));
    // Size and font equal the document's default font, so what is read back must equal a plain "a"
    // that names neither.
    SetStyledText(document, {L"a", {.size = 14, .font = FontName(L"Serif")}});
    EXPECT_EQ(styledStringFromAttributedString(document), L"a");
}

TEST(DocumentStream, GivesEachRecordItsParagraphs)
{
    QTextDocument document;
    DocumentStream stream(document);
    const auto callback = MakeFormatterCallback(stream);
    // The leading "\v" is what makes a record's paragraph hang: it shows up as a negative text
    // indent, not as a character of the text.
    for (const char* record : {"\vHanging", "Flush"}) {
        callback->OnFormatText(record, {.face = Face::Italic});
        callback->OnEndRecord();
    }
    EXPECT_EQ(document.toPlainText(), "Hanging\nFlush");
    EXPECT_LT(document.firstBlock().blockFormat().textIndent(), 0);
    EXPECT_EQ(document.lastBlock().blockFormat().textIndent(), 0);
    EXPECT_TRUE(document.lastBlock().begin().fragment().charFormat().fontItalic());
}

TEST(DocumentStream, TheTabAfterANumberLeadsToTheHangingIndent)
{
    QTextDocument document;
    DocumentStream stream(document);
    stream.SetParagraph({.leftIndent = 720, .firstLineIndent = -720});
    stream.Write(L"1.\tFirst\nSecond");
    document.setTextWidth(400);
    ASSERT_GT(document.size().height(), 0);
    const QTextLayout& layout = *document.firstBlock().layout();
    EXPECT_NEAR(layout.lineAt(0).cursorToX(3), layout.lineAt(1).x(), 0.5);
}

// A text written on into other documents where its paragraphs end has the paragraphs of the text written
// into one, each with its formats and breaks.
TEST(DocumentStream, GoesOnInAnotherDocumentWhereAParagraphHasEnded)
{
    // Calls ended() twice for each of the six numbers, once in the middle of a paragraph and once
    // after its break. Number 2 adds an empty paragraph and number 4 ends with a form feed, so
    // both kinds of break are crossed.
    const auto write = [](DocumentStream& stream, const std::function<void()>& ended) {
        for (int number = 0; number < 6; ++number) {
            stream.SetParagraph({.leftIndent = number * 100, .spaceAfter = number % 2});
            stream.SetFont({.face = number % 3 == 0 ? Face::Bold : Face::Plain});
            stream.Write(L"paragraph ");
            ended(); // Not yet.
            stream.Write(number == 2 ? L"\r\r" : number == 4 ? L"\f" : L"\r");
            ended();
        }
    };
    const auto paragraphsOf = [](const QTextDocument& document, std::vector<std::string>& paragraphs) {
        for (QTextBlock block = document.begin(); block != document.end(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            // An empty block has no fragment to read a weight from, so it counts as bold instead
            // of dereferencing an iterator at its end.
            paragraphs.push_back(
                block.text().toStdString() + ' ' + std::to_string(format.leftMargin()) + ' ' +
                std::to_string(format.bottomMargin()) + ' ' + std::to_string(format.pageBreakPolicy()) + ' ' +
                std::to_string(block.begin().atEnd() ||
                               block.begin().fragment().charFormat().fontWeight() == QFont::Bold));
        }
    };

    QTextDocument whole;
    DocumentStream one(whole);
    write(one, [] {});
    std::vector<std::string> expected;
    paragraphsOf(whole, expected);

    std::vector<std::unique_ptr<QTextDocument>> parts;
    parts.push_back(std::make_unique<QTextDocument>());
    DocumentStream several(*parts.back());
    int refused = 0;
    // The next document joins the parts only when the stream accepts it. A refused one is dropped
    // at once, so the stream must not hold on to it and must go on writing where it was.
    write(several, [&] {
        auto next = std::make_unique<QTextDocument>();
        if (several.continueIn(*next))
            parts.push_back(std::move(next));
        else
            ++refused;
    });
    // Six calls come in mid-paragraph and are refused; the six after a break are accepted, which
    // with the first document makes seven parts.
    EXPECT_EQ(refused, 6);
    ASSERT_EQ(parts.size(), 7U);
    EXPECT_TRUE(parts.back()->isEmpty()); // Nothing was written after the last break.
    // The part opened after the final break would add a paragraph of its own. Leaving it out also
    // requires that the single document has no empty paragraph after its last break.
    parts.pop_back();
    std::vector<std::string> paragraphs;
    for (const auto& part : parts)
        paragraphsOf(*part, paragraphs);
    EXPECT_EQ(paragraphs, expected);
}

} // namespace
