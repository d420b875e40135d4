#pragma once

#include "foundation/streams/PrintStream.h"

#include <iosfwd>

// The base of the writers of file formats. It resolves default fonts, turns small capitals into smaller
// capitals and cuts the text into chunks.
class CFormatStream : public PrintStream::IStream {
public:
    // The caller keeps `out` and checks its state afterwards.
    explicit CFormatStream(std::ostream& out) : m_out(out) {}

    void Open(const PrintStream::PageLayout& layout) final;
    void Write(std::wstring_view text) final;
    void Close() final { CloseDocument(); }
    void SetFont(const PrintStream::Font& font) final;
    void SetParagraph(const PrintStream::Paragraph& paragraph) final;

protected:
    virtual void OpenDocument() {}
    // A chunk is not empty, and has a tab, LF, FF or CR only as its last character.
    virtual void DoWriteMain(std::wstring_view chunk, const TextStyle& style) = 0;
    virtual void CloseDocument() {}

    void put(std::string_view bytes);
    // Marks the output as not whole.
    void failed();
    // Passes on what the output holds; false once it is not whole.
    bool flush();
    const PrintStream::PageLayout& pageLayout() const { return m_page; }
    const PrintStream::Paragraph& paragraph() const { return m_paragraph; }

private:
    void ProcessText(std::wstring_view text, const TextStyle& style);
    void writeSmallCapitals(std::wstring_view text);

    std::ostream& m_out;
    PrintStream::PageLayout m_page;
    PrintStream::Paragraph m_paragraph;
    TextStyle m_style = m_page.defaultFont;
};
