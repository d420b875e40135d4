#pragma once

#include "foundation/streams/CFormatStream.h"
#include "foundation/text/CStyledString.h"

// Writes a simple page in UTF-8. Faces become tags and addresses links; fonts and sizes are dropped.
// Paragraphs of the form tab, number, tab, text become the items of an ordered list.
class CHTMLStream : public CFormatStream {
public:
    using CFormatStream::CFormatStream;

private:
    void OpenDocument() override;
    void DoWriteMain(std::wstring_view chunk, const TextStyle& style) override;
    void CloseDocument() override;

    // False when the chunk is the number of a list item, which the list shows by itself.
    bool beginParagraph(std::wstring_view firstChunk);
    void endParagraph();
    void closeList();
    void flushLine();
    void writeStyled(const CStyledString& text);
    void switchFace(std::uint16_t face);

    CStyledString m_line; // Escaped already. Links are found in whole lines.
    std::uint16_t m_openFace = Face::Plain;
    bool m_atParagraphStart = true;
    bool m_numberPending = false;
    bool m_inList = false;
    bool m_centerOpen = false;
};
