#include "widgets/styledtext/RecordedMimeData.h"

#include "foundation/files/BytesAside.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/text/Utf8.h"
#include "platform/clipboard/X11ClipboardOwner.h"

#include <QClipboard>
#include <QGuiApplication>

#include <malloc.h>
#include <zstd.h>

#include <array>
#include <ostream>
#include <streambuf>

using namespace PrintStream;

namespace {

const std::map<QString, OutputFormat> kFormatsByType = {
    {"application/rtf", OutputFormat::Rtf},
    {"text/html", OutputFormat::Html},
    {"text/plain", OutputFormat::Utf8Text},
    {"text/rtf", OutputFormat::Rtf},
};

// Without room of its own: each byte goes on as a run of one.
class RunsBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char byte = traits_type::to_char_type(c);
            xsputn(&byte, 1);
        }
        return traits_type::not_eof(c);
    }
};

// Appends to a byte array, so that a long text is not copied once more on its way to the clipboard; or,
// without one, only counts the bytes.
class ByteArrayBuffer : public RunsBuffer {
public:
    explicit ByteArrayBuffer(QByteArray* bytes = nullptr) : m_bytes(bytes) {}
    qsizetype count() const { return m_count; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        if (m_bytes)
            m_bytes->append(data, count);
        m_count += count;
        return count;
    }

private:
    QByteArray* m_bytes;
    qsizetype m_count = 0;
};

// Hands the bytes on a piece at a time, and stops the writer once nobody wants them any more.
class PieceBuffer : public std::streambuf {
public:
    struct Stopped {};

    explicit PieceBuffer(const Platform::ClipboardContents::Put& put) : m_put(put) { restart(); }

protected:
    int_type overflow(int_type c) override
    {
        send();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        send();
        return 0;
    }

private:
    void send()
    {
        const std::string_view piece(pbase(), pptr() - pbase());
        restart();
        if (!piece.empty() && !m_put(piece))
            throw Stopped{};
    }
    void restart() { setp(m_piece.data(), m_piece.data() + m_piece.size()); }

    const Platform::ClipboardContents::Put& m_put;
    std::array<char, 64 << 10> m_piece;
};

// Passes text on with LF alone at the end of each line, as a paste of text wants it.
class LineFeeds : public RunsBuffer {
public:
    explicit LineFeeds(std::streambuf& next) : m_next(next) {}
    // A CR that ended the text, without the LF that would have followed.
    void end()
    {
        if (std::exchange(m_carriageReturn, false))
            m_next.sputc('\r');
    }

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        std::string_view rest(data, count);
        while (!rest.empty()) {
            if (std::exchange(m_carriageReturn, false) && rest.front() != '\n')
                m_next.sputc('\r');
            const std::size_t carriageReturn = rest.find('\r');
            const std::string_view line = rest.substr(0, carriageReturn);
            m_next.sputn(line.data(), std::ssize(line));
            if (carriageReturn == std::string_view::npos)
                break;
            m_carriageReturn = true;
            rest.remove_prefix(carriageReturn + 1);
        }
        return count;
    }
    int sync() override { return m_next.pubsync(); }

private:
    std::streambuf& m_next;
    bool m_carriageReturn = false;
};

// Where a format's bytes go: plain text through its line ends.
std::streambuf* sinkOf(OutputFormat format, LineFeeds& text, std::streambuf& bytes)
{
    return format == OutputFormat::Utf8Text ? static_cast<std::streambuf*>(&text) : &bytes;
}

} // namespace

// Keeps what is printed to it, to print it again, as a tape of steps: each text as UTF-8, and each change of
// font or paragraph as an index into the few that occur. The tape is compressed a piece at a time into a
// temporary file of the user's, so that a long list on the clipboard takes no memory beside a piece: a
// million references are some 500 MB compressed.
class RecordedMimeData::Recording : public IStream, public IDataSource {
public:
    void Open(const PageLayout& layout) override { m_layout = layout; }
    void Write(std::wstring_view text) override { m_text += Common::ToUTF8(text); }
    void Close() override
    {
        endText();
        seal();
        m_compressor.reset();
        m_compressed = {};
    }
    void SetFont(const Font& font) override { add(Step::Font, indexIn(m_fonts, font)); }
    void SetParagraph(const Paragraph& paragraph) override
    {
        add(Step::Paragraph, indexIn(m_paragraphs, paragraph));
    }

    bool Begin(IStream& stream) override
    {
        stream.Open(m_layout);
        return true;
    }

    bool DoNext(IStream& stream) override
    {
        std::string piece, tape;
        for (const Piece& where : m_pieces) {
            readPiece(where, piece);
            tape.resize(ZSTD_getFrameContentSize(piece.data(), piece.size()));
            if (ZSTD_isError(ZSTD_decompress(tape.data(), tape.size(), piece.data(), piece.size())))
                throw std::runtime_error("The copied text is damaged.");
            replay(tape, stream);
        }
        // What a source that didn't close its stream left open.
        replay(m_tape, stream);
        if (!m_text.empty())
            stream.Write(Common::UTF8ToWide(m_text));
        stream.Close();
        return false;
    }

private:
    // Of the tape before it is compressed: large enough to compress well, small enough to be nothing beside
    // the text.
    static constexpr std::size_t kPieceBytes = 1 << 20;

    enum class Step : char { Text, Font, Paragraph };

    // Where a compressed piece lies among the bytes kept aside.
    struct Piece {
        qint64 offset = 0;
        std::size_t size = 0;
    };

    // The text written since the last change, as one step.
    void endText()
    {
        if (m_text.empty())
            return;
        add(Step::Text, m_text.size());
        m_tape += m_text;
        m_text.clear();
        if (m_tape.size() >= kPieceBytes)
            seal();
    }

    void add(Step kind, std::uint64_t value)
    {
        if (kind != Step::Text)
            endText();
        m_tape += static_cast<char>(kind);
        // Seven bits to a byte, the lowest first; the high bit says that more follow.
        for (; value >= 0x80; value >>= 7)
            m_tape += static_cast<char>((value & 0x7F) | 0x80);
        m_tape += static_cast<char>(value);
    }

    void replay(std::string_view tape, IStream& stream) const
    {
        while (!tape.empty()) {
            const auto kind = static_cast<Step>(tape.front());
            tape.remove_prefix(1);
            const std::uint64_t value = readNumber(tape);
            switch (kind) {
            case Step::Text:
                stream.Write(Common::UTF8ToWide(tape.substr(0, value)));
                tape.remove_prefix(value);
                break;
            case Step::Font: stream.SetFont(m_fonts.at(value)); break;
            case Step::Paragraph: stream.SetParagraph(m_paragraphs.at(value)); break;
            }
        }
    }

    static std::uint64_t readNumber(std::string_view& rest)
    {
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(rest.front());
            rest.remove_prefix(1);
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if (byte < 0x80)
                return value;
        }
    }

    void seal()
    {
        if (m_tape.empty())
            return;
        // zstd's usual level: a fifth smaller than zlib's fastest, and faster.
        m_compressed.resize(ZSTD_compressBound(m_tape.size()));
        const std::size_t size =
            ZSTD_compressCCtx(m_compressor.get(), m_compressed.data(), m_compressed.size(), m_tape.data(),
                              m_tape.size(), ZSTD_CLEVEL_DEFAULT);
        if (ZSTD_isError(size))
            throw std::runtime_error(ZSTD_getErrorName(size));
        keep({m_compressed.data(), size});
        // What the source freed while it wrote the piece, such as the records of a list's batch, goes back to
        // the system, so that the pieces that follow don't stack on it.
        malloc_trim(0);
        m_tape.clear();
    }

    void keep(std::string_view piece) { m_pieces.push_back({m_aside.append(piece), piece.size()}); }

    void readPiece(const Piece& where, std::string& piece) const
    {
        piece.resize(where.size);
        m_aside.read(where.offset, piece.data(), where.size);
    }

    template <class T>
    static std::uint32_t indexIn(std::vector<T>& values, const T& value)
    {
        auto found = std::ranges::find(values, value);
        if (found == values.end())
            found = values.insert(found, value);
        return static_cast<std::uint32_t>(found - values.begin());
    }

    PageLayout m_layout;
    std::string m_text;
    std::string m_tape;
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> m_compressor{ZSTD_createCCtx(), &ZSTD_freeCCtx};
    std::string m_compressed; // Room for a piece.
    std::vector<Piece> m_pieces;
    BytesAside m_aside{"Copied"};
    std::vector<Font> m_fonts;
    std::vector<Paragraph> m_paragraphs;
};

// Replaying a whole recording changes nothing in it, so that several threads can write it at once.
class RecordedMimeData::Contents : public Platform::ClipboardContents {
public:
    Contents(std::shared_ptr<Recording> recording, const QStringList& types)
        : m_recording(std::move(recording))
    {
        for (const QString& type : types)
            m_types.push_back(type.toStdString());
    }

    std::vector<std::string> types() const override { return m_types; }

    void write(const std::string& type, const Put& put) const override
    {
        const OutputFormat format = kFormatsByType.at(QString::fromStdString(type));
        PieceBuffer pieces(put);
        LineFeeds text(pieces);
        std::ostream stream(sinkOf(format, text, pieces));
        stream.exceptions(std::ios::badbit);
        try {
            DoFileStream(*m_recording, *MakeFormatWriter(format, stream));
            text.end();
            stream.flush();
        } catch (const PieceBuffer::Stopped&) {
        }
    }

private:
    std::shared_ptr<Recording> m_recording;
    std::vector<std::string> m_types;
};

QStringList RecordedMimeData::allTypes()
{
    QStringList types;
    for (const auto& [type, format] : kFormatsByType)
        types << type;
    return types;
}

RecordedMimeData::RecordedMimeData(IDataSource& source, QStringList types)
    : RecordedMimeData(std::move(types))
{
    record(source);
}

RecordedMimeData::RecordedMimeData(QStringList types)
    : m_recording(std::make_shared<Recording>()), m_types(std::move(types))
{
}

void RecordedMimeData::record(IDataSource& source)
{
    DoFileStream(source, *m_recording);
    malloc_trim(0);
}

RecordedMimeData::~RecordedMimeData() = default;

QStringList RecordedMimeData::formats() const
{
    return QMimeData::formats() + m_types;
}

std::shared_ptr<const Platform::ClipboardContents> RecordedMimeData::contents() const
{
    return std::make_shared<Contents>(m_recording, m_types);
}

QVariant RecordedMimeData::retrieveData(const QString& type, QMetaType preferredType) const
{
    const auto format = kFormatsByType.find(type);
    if (format == kFormatsByType.end() || !m_types.contains(type))
        return QMimeData::retrieveData(type, preferredType);
    // Printed twice, first only to learn the length: a byte array that grew as it was written would hold
    // twice the text at the last step.
    QByteArray bytes;
    for (const bool counting : {true, false}) {
        ByteArrayBuffer buffer(counting ? nullptr : &bytes);
        LineFeeds text(buffer);
        std::ostream stream(sinkOf(format->second, text, buffer));
        if (!PrintToFile(*m_recording, format->second, stream))
            return {};
        text.end();
        if (counting)
            bytes.reserve(buffer.count());
    }
    return bytes;
}

void PutOnClipboard(std::unique_ptr<RecordedMimeData> data)
{
    // Made once, and let go of before the display is, once a clipboard manager has taken a copy.
    static std::unique_ptr<Platform::X11ClipboardOwner> display = [] {
        qAddPostRoutine([] {
            if (!display)
                return;
            // Qt's clipboard, as it ends, asks the manager to save the clipboard while it holds any
            // selection, even a word selected in a window, and waits for it as long again as the hand-over,
            // while the manager is still reading ours. The selection goes with the program anyway.
            if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard->ownsSelection())
                clipboard->clear(QClipboard::Selection);
            display->handOver();
            display.reset();
        });
        return QGuiApplication::platformName() == "xcb" ? Platform::X11ClipboardOwner::connect() : nullptr;
    }();
    // Data that others added to is Qt's to give.
    if (display && data->QMimeData::formats().isEmpty() && display->offer(data->contents()))
        return;
    QGuiApplication::clipboard()->setMimeData(data.release());
}
