/*
 * Writes the text of a subject bibliography into a print stream: a title, headings in mixed faces,
 * and references that the formatting service delivers through a callback. The caller sets the
 * paragraph first with Init or BeginBody, then writes headings or hands over lists. WriteRecLists
 * keeps the two in turn by asking for a heading before a list's records arrive. The base font
 * stays as given; faces are put on copies of it.
 */
#include "desktop/terms/subject/CIStreamFacilitator.h"

#include "foundation/failure/StatusError.h"
#include "foundation/streams/CFormatterCallback.h"
#include "foundation/xml/CXmlWriter.h"
#include "gateway/Accessors.h"
#include "services/IFormatRecordListService.h"

using PrintStream::Alignment;
using PrintStream::Paragraph;

namespace {

// The negative first-line indent cancels the left one, so a paragraph starts at the margin and its
// further lines stand half an inch in.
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

void CIStreamFacilitator::BeginBody()
{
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

void CIStreamFacilitator::WriteRecLists(
    std::span<const OVServices::IFormatRecordListService::ListToFormat> lists, const std::wstring& style,
    const std::function<void(int index)>& beginList, bool eachRecord)
{
    // Holds this object and the caller's function by reference, so it must not be used after the
    // call returns.
    class Callback final : public CBaseObject<OVServices::IFormatListsCallback> {
    public:
        Callback(CIStreamFacilitator& facilitator, const std::function<void(int)>& beginList, bool eachRecord)
            : m_facilitator(facilitator),
              m_entries(MakeFormatterCallback(facilitator.m_stream)),
              m_beginList(beginList),
              m_eachRecord(eachRecord)
        {
        }

        // List 0 keeps the paragraph that Init or BeginBody has set.
        void OnBeginList(int index) override
        {
            // The style's own paragraphs are for its references only.
            if (index > 0)
                m_facilitator.m_stream.SetParagraph(kBody);
            m_list = index;
            m_records = 0;
            m_beginList(index);
        }
        void OnBeginRecord() override
        {
            // The first record already has the heading from OnBeginList. With three records the
            // counter reads 0, 1 and 2, so the heading is repeated before the second and third.
            if (m_eachRecord && m_records++ > 0) {
                m_facilitator.m_stream.SetParagraph(kBody);
                m_beginList(m_list);
            }
            m_entries->OnBeginRecord();
        }
        void OnFormatText(std::string_view text, const TextAttributes& attributes) override
        {
            m_entries->OnFormatText(text, attributes);
        }
        void OnEndRecord() override { m_entries->OnEndRecord(); }

    private:
        CIStreamFacilitator& m_facilitator;
        CBasePtr<CFormatterCallback> m_entries;
        const std::function<void(int)>& m_beginList;
        const bool m_eachRecord;
        int m_list = 0;
        int m_records = 0; // Begun in the list.
    };

    CXmlWriter spec;
    spec.OpenElement("format_reflist");
    spec.AddElement("style", style);
    spec.CloseElement();
    const auto callback = CreateInstance<Callback>(*this, beginList, eachRecord);
    FailOnError(GetFormatRecordListService()->FormatRecordLists(lists, spec.GetOutput(), *callback));
    // No OnBeginList follows the last list to restore the paragraph, so it is done here for what
    // is written next.
    if (!lists.empty())
        m_stream.SetParagraph(kBody);
}
