#include "widgets/styledtext/RecordedMimeData.h"

#include "foundation/streams/PrintServices.h"
#include "foundation/text/Utf8.h"

#include <streambuf>

using namespace PrintStream;

namespace {

const std::map<QString, OutputFormat> kFormatsByType = {
    {"application/rtf", OutputFormat::Rtf},
    {"text/html", OutputFormat::Html},
    {"text/plain", OutputFormat::Utf8Text},
    {"text/rtf", OutputFormat::Rtf},
};

// Appends to a byte array, so that a long text is not copied once more on its way to the clipboard; or,
// without one, only counts the bytes.
class ByteArrayBuffer : public std::streambuf {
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
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char byte = traits_type::to_char_type(c);
            xsputn(&byte, 1);
        }
        return traits_type::not_eof(c);
    }

private:
    QByteArray* m_bytes;
    qsizetype m_count = 0;
};

} // namespace

// Keeps what is printed to it, to print it again, as a tape of steps: each text as UTF-8, and each change of
// font or paragraph as an index into the few that occur. The tape is compressed a piece at a time, so that a
// long list on the clipboard costs less than its characters.
class RecordedMimeData::Recording : public IStream, public IDataSource {
public:
    void Open(const PageLayout& layout) override { m_layout = layout; }
    void Write(std::wstring_view text) override { m_text += Common::ToUTF8(text); }
    void Close() override
    {
        endText();
        seal();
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
        for (const QByteArray& piece : m_pieces) {
            const QByteArray tape = qUncompress(piece);
            replay(std::string_view(tape.data(), tape.size()), stream);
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
        // The fastest level: the text compresses nearly as well, in a fraction of the time.
        m_pieces.push_back(qCompress(reinterpret_cast<const uchar*>(m_tape.data()),
                                     static_cast<qsizetype>(m_tape.size()), 1));
        m_tape.clear();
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
    std::vector<QByteArray> m_pieces;
    std::vector<Font> m_fonts;
    std::vector<Paragraph> m_paragraphs;
};

RecordedMimeData::RecordedMimeData(IDataSource& source) : RecordedMimeData()
{
    record(source);
}

RecordedMimeData::RecordedMimeData() : m_recording(std::make_unique<Recording>()) {}

void RecordedMimeData::record(IDataSource& source)
{
    DoFileStream(source, *m_recording);
}

RecordedMimeData::~RecordedMimeData() = default;

QStringList RecordedMimeData::formats() const
{
    QStringList types = QMimeData::formats();
    for (const auto& [type, format] : kFormatsByType)
        types << type;
    return types;
}

QVariant RecordedMimeData::retrieveData(const QString& type, QMetaType preferredType) const
{
    const auto format = kFormatsByType.find(type);
    if (format == kFormatsByType.end())
        return QMimeData::retrieveData(type, preferredType);
    // Printed twice, first only to learn the length: a byte array that grew as it was written would hold
    // twice the text at the last step.
    QByteArray bytes;
    for (const bool counting : {true, false}) {
        ByteArrayBuffer buffer(counting ? nullptr : &bytes);
        std::ostream stream(&buffer);
        if (!PrintToFile(*m_recording, format->second, stream))
            return {};
        if (counting)
            bytes.reserve(buffer.count());
    }
    return format->second == OutputFormat::Utf8Text ? bytes.replace("\r\n", "\n") : bytes;
}
