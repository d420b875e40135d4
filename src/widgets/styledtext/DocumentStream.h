#pragma once

#include "foundation/streams/PrintStream.h"

#include <QTextCursor>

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

private:
    enum class Break { None, Paragraph, Page };

    void beginParagraph();

    QTextCursor m_cursor;
    TextStyle m_style;
    QTextBlockFormat m_blockFormat;
    // A break takes effect when text follows it, so that the document doesn't end in an empty paragraph.
    Break m_pendingBreak = Break::None;
};
