/*
 * Reads XML through nested handlers: a CXMLPersist holds what to do at a child's start, at text
 * and at the element's end, and the start function returns the handler for that child.
 * HandlerStack keeps one handler per open element while the reader runs. The ReadValue functions
 * and CaptureElement make handlers that write to the caller's variables by reference, so these
 * must outlive the parse.
 */
#include "citation/xml/CXMLPersist.h"

#include "foundation/text/StyledTextXml.h"
#include "foundation/text/TidyText.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXmlWriter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace WT {
namespace {

class HandlerStack : public Orvane::XmlHandler {
public:
    explicit HandlerStack(CXMLPersist document) { m_stack.push_back(std::move(document)); }

    void startElement(std::string_view name, const XmlAttributeList& attributes) override
    {
        const auto& start = m_stack.back().OnStartElem;
        // An element that nobody asked for still gets an entry, an empty one. It keeps starts and
        // ends paired and passes over everything inside.
        m_stack.push_back(start ? start(name, attributes) : CXMLPersist());
    }
    void endElement(std::string_view) override
    {
        // The end function runs while its handler is still on the stack, because popping destroys
        // what it has captured.
        if (m_stack.back().OnEnd)
            m_stack.back().OnEnd();
        m_stack.pop_back();
    }
    void characters(std::string_view text) override
    {
        if (m_stack.back().OnCharData)
            m_stack.back().OnCharData(text);
    }

private:
    std::vector<CXMLPersist> m_stack;
};

CXMLPersist readStyledText(CStyledString& value, TextStyle style)
{
    return {
        .OnStartElem =
            [&value, style](std::string_view, const XmlAttributeList& attributes) {
                // A copy of the parent's style: the attributes add to it for this element and what
                // lies inside, and the text after the element goes on in the parent's style.
                TextStyle inner = style;
                for (const auto& attribute : attributes)
                    ApplyStyleAttribute(inner, attribute.name, attribute.value);
                return readStyledText(value, inner);
            },
        .OnCharData =
            [&value, style](std::string_view text) { value.AddStyledText(Common::UTF8ToWide(text), style); }};
}

// Whether UTF-8 text holds a control character other than the tab and the line breaks: one of C0, DEL or
// C1 (U+0080 to U+009F, which UTF-8 writes as 0xC2 and a byte up to 0x9F).
bool holdsControls(std::string_view utf8)
{
    // Bytes can be tested singly because those of a multibyte character are all 0x80 or more. 0xC2
    // 0x85 counts as a control; 0xC2 0xA0, the no-break space, doesn't.
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if ((byte < ' ' && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F ||
            (byte == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) <= 0x9F))
            return true;
    }
    return false;
}

// Writes the start tag at once; the handlers it returns write the text, the children and the end
// tag as the parse reaches them. Names are copied unchanged, while values and text from the server
// lose their control characters.
CXMLPersist copyElement(CXmlWriter& writer, std::string_view name, const XmlAttributeList& attributes,
                        bool fromServer)
{
    // Most texts have none, and are copied without a round trip through wide characters.
    const auto kept = [fromServer](std::string_view text) {
        return fromServer && holdsControls(text)
                   ? Common::ToUTF8(stringByRemovingControls(Common::UTF8ToWide(text)))
                   : std::string(text);
    };
    writer.OpenElement(name);
    for (const auto& attribute : attributes)
        writer.AddAttribute(attribute.name, kept(attribute.value));
    return {[&writer, fromServer](std::string_view child, const XmlAttributeList& ofChild) {
                return copyElement(writer, child, ofChild, fromServer);
            },
            [&writer, kept](std::string_view text) { writer.AddText(kept(text)); },
            [&writer] { writer.CloseElement(); }};
}

} // namespace

CXMLPersist ReadChildren(std::string_view name, ElementReader read)
{
    return {[name, read = std::move(read)](std::string_view child, const XmlAttributeList& attributes) {
        return child == name ? read(attributes) : CXMLPersist();
    }};
}

// A document element of another name is passed over without a call to read. The result is the one
// that parse gives, so it doesn't tell whether read was called.
bool LoadObject(std::string_view xml, std::string_view documentElement, ElementReader read)
{
    HandlerStack handlers(ReadChildren(documentElement, std::move(read)));
    return Orvane::CXmlReader(handlers).parse(xml);
}

bool LoadObject(std::string_view xml, std::string_view documentElement, CXMLPersist content)
{
    // Capturing by reference is enough here, since the parse is over before this function returns.
    return LoadObject(xml, documentElement, [&content](const XmlAttributeList&) { return content; });
}

bool LoadDocument(std::string_view xml, CXMLPersist document)
{
    HandlerStack handlers(std::move(document));
    return Orvane::CXmlReader(handlers).parse(xml);
}

int LeadingNumber(std::string_view text)
{
    // Text without a number gives 0, "12a" gives 12 and 5000000000 gives INT_MAX. The copy
    // supplies the ending null that strtol needs.
    const long number = std::strtol(std::string(text).c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(number, INT_MIN, INT_MAX));
}

// Clears the value when the handler is made and then appends, as text can come in pieces. Text
// inside child elements is left out: a<i>b</i>c gives "ac".
CXMLPersist ReadValue(std::string& value)
{
    value.clear();
    return {.OnCharData = [&value](std::string_view text) { value += text; }};
}

CXMLPersist ReadValue(std::wstring& value)
{
    value.clear();
    return {.OnCharData = [&value](std::string_view text) { value += Common::UTF8ToWide(text); }};
}

// Unlike the plain forms, this keeps the text of child elements, in their styles.
CXMLPersist ReadValue(CStyledString& value)
{
    value = {};
    return readStyledText(value, {});
}

CXMLPersist ReadValue(int& value)
{
    return ReadNumber([&value](int number) { value = number; });
}

CXMLPersist ReadValue(bool& value)
{
    return ReadNumber([&value](int number) { value = number != 0; });
}

CXMLPersist ReadNumber(std::function<void(int)> take)
{
    // Shared, because the two functions below, and their copies, must use the same digits.
    // Gathering them first makes "1" and "2" in two pieces 12.
    const auto digits = std::make_shared<std::string>();
    return {.OnCharData = [digits](std::string_view text) { *digits += text; },
            .OnEnd =
                [digits, take = std::move(take)] {
                    // An element without text leaves the caller's value as it was.
                    if (!digits->empty())
                        take(LeadingNumber(*digits));
                }};
}

CXMLPersist CaptureElement(std::wstring& xml, std::string_view name, const XmlAttributeList& attributes,
                           bool fromServer)
{
    // The nested handlers hold only a reference to the writer. The end function below owns it, and
    // stays on the stack until they are done.
    const auto writer = std::make_shared<CXmlWriter>();
    CXMLPersist handler = copyElement(*writer, name, attributes, fromServer);
    // Replaces the end function from copyElement, so it has to close the outermost element itself
    // before taking the output. Until then xml is unchanged.
    handler.OnEnd = [writer, &xml] {
        writer->CloseElement();
        xml = Common::UTF8ToWide(writer->GetOutput());
    };
    return handler;
}

} // namespace WT
