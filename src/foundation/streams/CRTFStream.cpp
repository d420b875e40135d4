/*
 * Collects chunks into a paragraph until a CR or the end of the document, then appends its
 * settings and escaped runs to m_body. Fonts are numbered as the text first uses them, so the font
 * table can be written only on closing. The opening words go straight out, while the margins wait
 * in the body, to follow the table. On closing come the table, the part of the body set aside in a
 * file, and the part still in memory.
 */
#include "foundation/streams/CRTFStream.h"

#include "foundation/files/CSystemPath.h"
#include "foundation/text/Utf8.h"

#include <QChar>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

using namespace PrintStream;

namespace {

constexpr std::string_view kParagraphAlignments[] = {"", "\\qc", "\\qr", "\\qj"};
constexpr std::string_view kTabAlignments[] = {"", "\\tqc", "\\tqr", "\\tqdec"};
constexpr std::string_view kLineSpacings[] = {"", "\\sl360\\slmult1", "\\sl480\\slmult1"};
constexpr int kTwipsPerHalfLine = 120;

template <std::size_t Count>
std::string_view keyword(const std::string_view (&keywords)[Count], auto code)
{
    // The remainder keeps a code beyond the table within it.
    return keywords[static_cast<std::size_t>(code) % Count];
}

// Written as itself: ASCII but for what RTF gives a meaning.
bool isPlainCharacter(wchar_t character)
{
    switch (character) {
    case L'\t':
    case L'\n':
    case L'\f':
    case L'\r':
    case L'\\':
    case L'{':
    case L'}': return false;
    default: return character < 0x80;
    }
}

// RTF's numbers are signed 16-bit ones.
std::string unicodeEscape(char16_t unit)
{
    return "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + '?';
}

} // namespace

std::string RtfOfCharacter(wchar_t character)
{
    switch (character) {
    case L'\t': return "\\tab ";
    case L'\n': return "\\line ";
    case L'\f': return "\\page ";
    case L'\r': return "\\par ";
    case L'\\':
    case L'{':
    case L'}': return {'\\', static_cast<char>(character)};
    default: break;
    }
    if (character < 0x80)
        return {static_cast<char>(character)};
    if (QChar::requiresSurrogates(character))
        return unicodeEscape(QChar::highSurrogate(character)) + unicodeEscape(QChar::lowSurrogate(character));
    return unicodeEscape(static_cast<char16_t>(character));
}

CRTFStream::CRTFStream(std::ostream& out, UnicodeEncoding encoding, int file)
    : CFormatStream(out), m_encoding(encoding), m_file(file)
{
}

// Defined here, where QTemporaryFile is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
CRTFStream::~CRTFStream() = default;

void CRTFStream::OpenDocument()
{
    put(m_encoding == UnicodeEncoding::Utf8 ? "{\\urtf1" : "{\\rtf1");
    put("\\ansi\\ansicpg1252");
    SendRTFCommand("\\margl", pageLayout().leftMargin);
    SendRTFCommand("\\margr", pageLayout().rightMargin);
    SendRTFCommand("\\margt", pageLayout().topMargin);
    SendRTFCommand("\\margb", pageLayout().bottomMargin);
    send(pageLayout().titlePage ? "\\sectd\\titlepg" : "\\sectd");
}

void CRTFStream::DoWriteMain(std::wstring_view chunk, const TextStyle& style)
{
    m_pendingParagraph.AddStyledText(chunk, style);
    if (chunk.back() == L'\r')
        flushParagraph();
}

void CRTFStream::CloseDocument()
{
    flushParagraph();
    send("}");
    // Emptying m_body lets writeFontTable build its text there with the same send functions. The
    // taken part is the end of the body, so it goes out after the part set aside.
    const std::string body = std::exchange(m_body, {});
    writeFontTable();
    put(m_body);
    putSetAside();
    put(body);
}

void CRTFStream::flushParagraph()
{
    if (m_pendingParagraph.empty())
        return;
    breakLine();
    // Settings are written when they differ from the last ones written. m_writtenLayout starts
    // empty, so the first paragraph gets them in any case.
    if (m_writtenLayout != paragraph())
        writeParagraphSettings(m_pendingParagraph.styleAt(0));
    m_pendingParagraph.forEachRun([this](std::wstring_view text, const TextStyle& style) {
        // A group for each run confines its settings to it, so no command is needed to switch bold
        // or a font off again.
        send("{");
        writeCharacterSettings(style);
        writeEscaped(text);
        send("}");
    });
    m_pendingParagraph = {};
    // Checked between paragraphs, so the body can pass the limit by as much as one paragraph adds.
    if (m_body.size() >= kHeldBytes)
        setAsideBody();
}

void CRTFStream::setAsideBody()
{
    if (!m_setAside) {
        auto file = std::make_unique<QTemporaryFile>(
            (CSystemPath(CSystemPath::user_temp) / "Body-XXXXXX.rtf").qstring());
        // As m_setAside stays null, the next paragraph that finds the body over the limit tries
        // again.
        if (!file->open())
            return; // Then it stays in memory.
        m_setAside = std::move(file);
    }
    if (m_setAside->write(m_body.data(), std::ssize(m_body)) != std::ssize(m_body))
        failed();
    // Cleared even after a failed write; the output has then been marked as not whole.
    m_body.clear();
}

void CRTFStream::putSetAside()
{
    if (!m_setAside)
        return;
    // The copy below goes through the descriptor, which doesn't see what Qt still buffers.
    if (!m_setAside->flush())
        failed();
    const qint64 size = m_setAside->size();
    loff_t copied = 0;
    // Where the file system can't copy between these two, or the kernel not at all, it is read and written.
    if (m_file >= 0 && flush()) {
        while (copied < size) {
            // The call advances `copied` itself. The target has no offset given, so its own file
            // position is used: hence the flush() above, which puts the stream's earlier bytes in
            // the file before these.
            const ssize_t some = copy_file_range(m_setAside->handle(), &copied, m_file, nullptr,
                                                 static_cast<std::size_t>(size - copied), 0);
            if (some > 0)
                continue;
            // Falling back is possible only while nothing has been copied. A later error, or a
            // result of 0 before the end, marks the output as failed.
            if (some < 0 && copied == 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                break;
            failed();
            m_setAside.reset();
            return;
        }
    }
    if (copied < size) {
        if (!m_setAside->seek(copied))
            failed();
        char buffer[1 << 16];
        for (qint64 read; (read = m_setAside->read(buffer, sizeof buffer)) > 0;)
            put({buffer, static_cast<std::size_t>(read)});
        // The loop ends alike at the end of the file and on a read error; this tells them apart.
        if (!m_setAside->atEnd())
            failed();
    }
    m_setAside.reset();
}

void CRTFStream::writeParagraphSettings(const TextStyle& firstStyle)
{
    const Paragraph& layout = m_writtenLayout.emplace(paragraph());
    send("\\pard");
    send(keyword(kParagraphAlignments, layout.alignment));
    SendRTFCommand("\\li", layout.leftIndent);
    SendRTFCommand("\\ri", layout.rightIndent);
    SendRTFCommand("\\fi", layout.firstLineIndent);
    send(keyword(kLineSpacings, layout.lineSpacing));
    // A spaceAfter of 1 gives 240 twips and 2 gives 360. For 0 nothing is needed, as \pard has
    // reset the spacing.
    if (layout.spaceAfter > 0)
        SendRTFCommand("\\sa", kTwipsPerHalfLine * (layout.spaceAfter + 1));
    for (const TabStop& stop : layout.tabStops) {
        send(keyword(kTabAlignments, stop.alignment));
        SendRTFCommand("\\tx", stop.position);
    }
    writeFontAndSize(firstStyle);
    breakLine();
}

void CRTFStream::writeCharacterSettings(const TextStyle& style)
{
    writeFontAndSize(style);
    if (style.face & Face::Bold)
        send("\\b");
    if (style.face & Face::Italic)
        send("\\i");
    if (style.face & Face::Underline)
        send("\\ul");
    if (style.face & Face::Superscript)
        send("\\super");
    else if (style.face & Face::Subscript)
        send("\\sub");
    // Ends the last control word. Without it, \fs24 followed by the text "5" would read as \fs245.
    send(" ");
}

void CRTFStream::writeFontAndSize(const TextStyle& style)
{
    // Numbers in the file start at 1, here as in writeFontTable.
    if (!style.font.empty())
        SendRTFCommand("\\f", FindFontIndex(style) + 1);
    // The reader makes raised and lowered text smaller by itself.
    const bool shifted = style.face & (Face::Superscript | Face::Subscript);
    // \fs counts half points, so size 12 is written as 24.
    SendRTFCommand("\\fs", 2 * (shifted ? pageLayout().defaultFont.size : style.size));
}

void CRTFStream::writeFontTable()
{
    // This may add the default font to m_fonts, so it has to come before the loop that lists them.
    if (!pageLayout().defaultFont.font.empty())
        SendRTFCommand("\\deff", FindFontIndex(pageLayout().defaultFont) + 1);
    send("\\deflang1033{\\fonttbl");
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        SendRTFCommand("{\\f", static_cast<long>(i) + 1);
        SendRTFCommand("\\fnil\\fcharset", m_fonts[i].characterSet);
        send("\\fprq0 ");
        // Names are written in 7 bits under either encoding.
        for (const wchar_t character : m_fonts[i].name.text())
            send(RtfOfCharacter(character));
        send(";}");
    }
    send("}");
}

void CRTFStream::writeEscaped(std::wstring_view text)
{
    while (!text.empty()) {
        // A command is not split and can take the count below 0. Breaking first makes it positive
        // again, which the cast to an unsigned size below relies on.
        if (m_columnsLeft <= 0)
            breakLine();
        // The characters that stand for themselves go in at once, as many as the line has room for.
        const std::wstring_view line = text.substr(0, static_cast<std::size_t>(m_columnsLeft));
        const auto plain =
            static_cast<std::size_t>(std::ranges::find_if_not(line, isPlainCharacter) - line.begin());
        // With 3 columns left, "ab{c" is looked at as "ab{": two characters are copied in one go,
        // and the brace takes the path below in the next round.
        if (plain > 0) {
            const std::size_t end = m_body.size();
            m_body.resize(end + plain);
            std::ranges::transform(text.substr(0, plain), m_body.begin() + static_cast<std::ptrdiff_t>(end),
                                   [](wchar_t character) { return static_cast<char>(character); });
            m_columnsLeft -= static_cast<int>(plain);
            text.remove_prefix(plain);
            continue;
        }
        const wchar_t character = text.front();
        const bool asUtf8 = character >= 0x80 && m_encoding == UnicodeEncoding::Utf8;
        send(asUtf8 ? Common::ToUTF8({&character, 1}) : RtfOfCharacter(character));
        if (character == L'\f')
            breakLine();
        text.remove_prefix(1);
    }
}

// Returns a position from 0. Fonts are only ever appended, so numbers already written into the
// body stay valid. The same name with another character set is a font of its own.
int CRTFStream::FindFontIndex(const TextStyle& style)
{
    const RTFFont font{style.font, style.characterSet};
    const auto index = std::ranges::find(m_fonts, font) - m_fonts.begin();
    if (index == std::ssize(m_fonts))
        m_fonts.push_back(font);
    return static_cast<int>(index);
}

void CRTFStream::send(std::string_view rtf)
{
    m_body += rtf;
    m_columnsLeft -= static_cast<int>(rtf.size());
}

void CRTFStream::SendRTFCommand(std::string_view word, long value)
{
    send(word);
    send(std::to_string(value));
}

// RTF readers skip a bare line end, so this breaks the file's lines and not the text's.
void CRTFStream::breakLine()
{
    m_body += "\r\n";
    m_columnsLeft = kLineLength;
}
