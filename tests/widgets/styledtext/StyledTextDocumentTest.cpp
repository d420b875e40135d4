#include "widgets/styledtext/StyledTextDocument.h"
#include "foundation/streams/CFormatterCallback.h"
#include "widgets/styledtext/DocumentStream.h"

#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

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

    QTextCursor cursor(&document);
    cursor.setPosition(1);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    EXPECT_EQ(SelectedStyledText(cursor), text.Mid(1, 3));
}

TEST(StyledTextDocument, TheBaseFontComesBackAsTheDefault)
{
    QTextDocument document;
    document.setDefaultFont(QFont("Serif", 14));
    SetStyledText(document, {L"a", {.size = 14, .font = FontName(L"Serif")}});
    EXPECT_EQ(styledStringFromAttributedString(document), L"a");
}

TEST(DocumentStream, GivesEachRecordItsParagraphs)
{
    QTextDocument document;
    DocumentStream stream(document);
    const auto callback = MakeFormatterCallback(stream);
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

} // namespace
