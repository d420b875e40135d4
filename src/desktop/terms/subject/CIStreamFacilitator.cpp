#include "desktop/terms/subject/CIStreamFacilitator.h"

#include "foundation/failure/StatusError.h"
#include "foundation/streams/CFormatterCallback.h"
#include "foundation/xml/CXmlWriter.h"
#include "gateway/Accessors.h"
#include "services/IFormatRecordListService.h"

using PrintStream::Alignment;
using PrintStream::Paragraph;

namespace {

constexpr int kHangingIndent = PrintStream::kTwipsPerInch / 2;
// The headings' paragraph.
constexpr Paragraph kBody = {
    .leftIndent = kHangingIndent, .firstLineIndent = -kHangingIndent, .spaceAfter = 1};

} // namespace

void CIStreamFacilitator::Init(const std::wstring& title)
{
    m_stream.SetParagraph({.alignment = Alignment::Centered});
    PrintStream::Font bold = m_font;
    bold.face = Face::Bold;
    m_stream.SetFont(bold);
    m_stream.Write(title + L"\r\r");
    m_stream.SetParagraph(kBody);
}

void CIStreamFacilitator::WriteStyledText(const std::vector<Piece>& pieces)
{
    for (const auto& [text, face] : pieces) {
        PrintStream::Font font = m_font;
        font.face = face;
        m_stream.SetFont(font);
        m_stream.Write(text);
    }
}

void CIStreamFacilitator::WriteRecList(const OVServices::IRecordList& records, const std::wstring& style)
{
    CXmlWriter spec;
    spec.OpenElement("format_reflist");
    spec.AddElement("style", style);
    spec.AddElement("starting-refnum", std::to_string(runningNumber));
    spec.CloseElement();
    FailOnError(GetFormatRecordListService()->FormatRecordList(records, spec.GetOutput(),
                                                               *MakeFormatterCallback(m_stream), nullptr));
    // The style's own paragraphs are for its references only.
    m_stream.SetParagraph(kBody);
    runningNumber += records.GetCount();
}
