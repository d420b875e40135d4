#include "desktop/library/actions/FormattedMimeData.h"

#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "gateway/RecordListOutput.h"

using namespace PrintStream;

namespace {

const std::map<QString, OutputFormat> kFormatsByType = {
    {"application/rtf", OutputFormat::Rtf},
    {"text/html", OutputFormat::Html},
    {"text/plain", OutputFormat::Utf8Text},
    {"text/rtf", OutputFormat::Rtf},
};

} // namespace

// Keeps what is printed to it, to print it again.
class FormattedMimeData::Recording : public IStream, public IDataSource {
public:
    void Open(const PageLayout& layout) override { m_layout = layout; }
    void Write(std::wstring_view text) override { m_steps.emplace_back(std::wstring(text)); }
    void Close() override {}
    void SetFont(const Font& font) override { m_steps.emplace_back(font); }
    void SetParagraph(const Paragraph& paragraph) override { m_steps.emplace_back(paragraph); }

    bool Begin(IStream& stream) override
    {
        stream.Open(m_layout);
        return true;
    }

    bool DoNext(IStream& stream) override
    {
        for (const auto& step : m_steps) {
            if (const auto* text = std::get_if<std::wstring>(&step))
                stream.Write(*text);
            else if (const auto* font = std::get_if<Font>(&step))
                stream.SetFont(*font);
            else
                stream.SetParagraph(std::get<Paragraph>(step));
        }
        stream.Close();
        return false;
    }

private:
    PageLayout m_layout;
    std::vector<std::variant<std::wstring, Font, Paragraph>> m_steps;
};

FormattedMimeData::FormattedMimeData(const OVServices::IRecordList& records)
    : m_recording(std::make_unique<Recording>())
{
    CPrintRecordListDataSource source(
        records, {.progressMessage = Common::LocalString("Copying Formatted References...")});
    DoFileStream(source, *m_recording);
}

FormattedMimeData::~FormattedMimeData() = default;

QStringList FormattedMimeData::formats() const
{
    QStringList types = QMimeData::formats();
    for (const auto& [type, format] : kFormatsByType)
        types << type;
    return types;
}

QVariant FormattedMimeData::retrieveData(const QString& type, QMetaType preferredType) const
{
    const auto format = kFormatsByType.find(type);
    if (format == kFormatsByType.end())
        return QMimeData::retrieveData(type, preferredType);
    std::ostringstream stream;
    if (!PrintToFile(*m_recording, format->second, stream))
        return {};
    QByteArray bytes = QByteArray::fromStdString(std::move(stream).str());
    return format->second == OutputFormat::Utf8Text ? bytes.replace("\r\n", "\n") : bytes;
}
