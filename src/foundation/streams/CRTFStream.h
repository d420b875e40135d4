#pragma once

#include "foundation/streams/CFormatStream.h"
#include "foundation/text/CStyledString.h"

#include <memory>
#include <optional>

class QTemporaryFile;

// Writes RTF. The font table comes first but is known last, so the body is held until the document closes:
// beyond a few megabytes, in a temporary file of the user's. Given `file`, the descriptor of the file that
// `out` writes at its end, that body is copied into it by the kernel, rather than read and written again.
class CRTFStream : public CFormatStream {
public:
    enum class UnicodeEncoding { Escapes, Utf8 };

    explicit CRTFStream(std::ostream& out, UnicodeEncoding encoding = UnicodeEncoding::Escapes,
                        int file = -1);
    ~CRTFStream() override;

private:
    static constexpr int kLineLength = 80;
    static constexpr std::size_t kHeldBytes = 4 << 20;

    struct RTFFont {
        FontName name;
        int characterSet = 0;
        bool operator==(const RTFFont&) const = default;
    };

    void OpenDocument() override;
    void DoWriteMain(std::wstring_view chunk, const TextStyle& style) override;
    void CloseDocument() override;

    void flushParagraph();
    void writeParagraphSettings(const TextStyle& firstStyle);
    void writeCharacterSettings(const TextStyle& style);
    void writeFontAndSize(const TextStyle& style);
    void writeFontTable();
    void writeEscaped(std::wstring_view text);
    int FindFontIndex(const TextStyle& style);

    void send(std::string_view rtf);
    void setAsideBody();
    void putSetAside();
    void SendRTFCommand(std::string_view word, long value);
    void breakLine();

    UnicodeEncoding m_encoding;
    int m_file;
    std::string m_body;
    std::unique_ptr<QTemporaryFile> m_setAside; // The start of the body.
    int m_columnsLeft = kLineLength;
    std::vector<RTFFont> m_fonts;
    CStyledString m_pendingParagraph;
    std::optional<PrintStream::Paragraph> m_writtenLayout;
};

// One character of text as RTF in 7 bits: itself, a control word, or \u escapes with "?" as their fallback.
std::string RtfOfCharacter(wchar_t character);
