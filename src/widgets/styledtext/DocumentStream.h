#pragma once

#include "foundation/streams/PrintStream.h"

#include <QFont>
#include <QTextCursor>
#include <QTextFormat>

#include <optional>

// Prints into a text document, after what it holds: for previews, for paper and for the clipboard. The
// document keeps its own default font and margins.
class DocumentStream : public PrintStream::IStream {
public:
    explicit DocumentStream(QTextDocument& document);

    void Open(const PrintStream::PageLayout&) override {}
    void Write(std::wstring_view text) override;
    void Close() override {}
    void SetFont(const PrintStream::Font& font) override { m_style = font; }
    void SetParagraph(const PrintStream::Paragraph& paragraph) override;

    // Where the last paragraph written has ended, goes on in the other document, which is empty, as though it
    // followed; false where a paragraph is still being written.
    bool continueIn(QTextDocument& document);
    // The next paragraph begins a page, as one that follows a page break does.
    void beginPage() { m_beginsPage = true; }

private:
    enum class Break { None, Paragraph, Page };

    void beginParagraph();
    const QTextCharFormat& charFormat();

    QTextCursor m_cursor;
    TextStyle m_style;
    QTextBlockFormat m_blockFormat;
    // What the formats were made from, since a list sets the same ones for each entry.
    std::optional<PrintStream::Paragraph> m_paragraph;
    QFont m_paragraphFont;
    std::optional<TextStyle> m_formatStyle;
    QTextCharFormat m_charFormat;
    // A break takes effect when text follows it, so that the document doesn't end in an empty paragraph.
    Break m_pendingBreak = Break::None;
    // The first paragraph of a document that goes on from one that ended in a page break.
    bool m_beginsPage = false;
};
