#include "widgets/styledtext/RecordedMimeData.h"

#include "foundation/streams/PrintServices.h"
#include "foundation/text/Utf8.h"

#include <deque>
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

// Keeps what is printed to it, to print it again: the text as UTF-8 and each change of font or paragraph as
// an index into the few that occur, so that a long list costs little more than its characters.
class RecordedMimeData::Recording : public IStream, public IDataSource {
public:
    void Open(const PageLayout& layout) override { m_layout = layout; }
    void Write(std::wstring_view text) override
    {
        if (text.empty())
            return;
        const std::string bytes = Common::ToUTF8(text);
        // A piece that would have to grow is full: growing would move it and leave it half empty.
        const bool full = m_text.empty() || m_text.back().size() + bytes.size() > m_text.back().capacity();
        if (full)
            m_text.emplace_back().reserve(kChunkBytes);
        m_text.back() += bytes;
        const auto length = static_cast<std::uint32_t>(bytes.size());
        if (!full && !m_steps.empty() && m_steps.back().kind == Step::Text)
            m_steps.back().value += length;
        else
            m_steps.push_back({Step::Text, length});
    }
    void Close() override {}
    void SetFont(const Font& font) override { m_steps.push_back({Step::Font, indexIn(m_fonts, font)}); }
    void SetParagraph(const Paragraph& paragraph) override
    {
        m_steps.push_back({Step::Paragraph, indexIn(m_paragraphs, paragraph)});
    }

    bool Begin(IStream& stream) override
    {
        stream.Open(m_layout);
        return true;
    }

    bool DoNext(IStream& stream) override
    {
        auto chunk = m_text.begin();
        std::size_t offset = 0;
        for (const Step& step : m_steps) {
            switch (step.kind) {
            case Step::Text:
                if (offset == chunk->size())
                    ++chunk, offset = 0;
                stream.Write(Common::UTF8ToWide(std::string_view(*chunk).substr(offset, step.value)));
                offset += step.value;
                break;
            case Step::Font: stream.SetFont(m_fonts[step.value]); break;
            case Step::Paragraph: stream.SetParagraph(m_paragraphs[step.value]); break;
            }
        }
        stream.Close();
        return false;
    }

private:
    // The text is kept in pieces of about this size, so that it never has to be moved to grow.
    static constexpr std::size_t kChunkBytes = 1 << 20;

    struct Step {
        enum Kind : std::uint8_t { Text, Font, Paragraph } kind;
        std::uint32_t value; // The length of a text in bytes, which lies in one piece; else an index.
    };

    template <class T>
    static std::uint32_t indexIn(std::vector<T>& values, const T& value)
    {
        auto found = std::ranges::find(values, value);
        if (found == values.end())
            found = values.insert(found, value);
        return static_cast<std::uint32_t>(found - values.begin());
    }

    PageLayout m_layout;
    std::deque<std::string> m_text;
    std::vector<Step> m_steps;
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
