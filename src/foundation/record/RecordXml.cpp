#include "foundation/record/RecordXml.h"

#include "foundation/record/RecordXmlElements.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/StyledTextXml.h"
#include "foundation/xml/XmlEscape.h"

using namespace RecordXml;

namespace {

class Writer {
public:
    explicit Writer(std::string& xml) : m_xml(xml) {}

    void write(const QMRecord& record)
    {
        open(kRecord);
        writeKey(record);
        writeType(record);
        for (const FieldElement& element : kFieldElements) {
            if (const CStyledString& text = record.GetField(element.field); !text.empty()) {
                moveTo(element.group);
                writeField(element, text);
            }
        }
        moveTo(Group::Record);
        writeTime(kAdded, record.GetTimestamps().added);
        writeTime(kUpdated, record.GetTimestamps().updated);
        close(kRecord);
    }

private:
    static const GroupElement& elementOf(Group group)
    {
        return *std::ranges::find(kGroupElements, group, &GroupElement::group);
    }

    static bool contains(Group outer, Group inner)
    {
        return outer == inner || (inner != Group::Record && contains(outer, elementOf(inner).parent));
    }

    // Closes and opens elements until the next one written lies in `group`.
    void moveTo(Group group)
    {
        for (; !contains(m_group, group); m_group = elementOf(m_group).parent)
            close(elementOf(m_group).name);
        if (m_group == group)
            return;
        moveTo(elementOf(group).parent);
        open(elementOf(group).name);
        m_group = group;
    }

    void writeKey(const QMRecord& record)
    {
        const CStyledString& library = record.GetField(Field::SourceLibraryId);
        if (library.empty())
            return;
        const CStyledString& number = record.GetField(Field::SourceRecordNumber);
        open(kForeignKeys);
        m_xml.append("<").append(kKey).append(" app=\"").append(kOwnApplication).append("\" db-id=\"");
        AppendEscaped(m_xml, library.text());
        if (const std::int64_t added = record.GetTimestamps().added)
            m_xml.append("\" timestamp=\"").append(std::to_string(added));
        m_xml += "\">";
        AppendEscaped(m_xml, (number.empty() ? record.GetField(Field::RecordNumber) : number).text());
        close(kKey);
        close(kForeignKeys);
    }

    void writeType(const QMRecord& record)
    {
        m_xml.append("<").append(kReferenceType).append(" name=\"");
        AppendEscaped(m_xml, record.GetReferenceTypeName());
        m_xml.append("\">").append(std::to_string(static_cast<int>(record.GetReferenceType())));
        close(kReferenceType);
    }

    void writeField(const FieldElement& element, const CStyledString& text)
    {
        open(element.name);
        if (element.item.empty())
            AppendStyledTextXml(m_xml, text);
        else
            writeLines(element.item, text);
        close(element.name);
    }

    void writeLines(std::string_view item, const CStyledString& text)
    {
        for (int start = 0; start <= text.length();) {
            const auto end =
                static_cast<int>(std::min(text.text().find_first_of(L"\r\n", start), text.text().size()));
            open(item);
            AppendStyledTextXml(m_xml, text.Mid(start, end - start));
            close(item);
            start = end + 1;
        }
    }

    void writeTime(std::string_view name, std::int64_t seconds)
    {
        if (seconds == 0)
            return;
        open(name);
        m_xml += std::to_string(seconds);
        close(name);
    }

    void open(std::string_view name) { m_xml.append("<").append(name).append(">"); }
    void close(std::string_view name) { m_xml.append("</").append(name).append(">"); }

    std::string& m_xml;
    Group m_group = Group::Record;
};

} // namespace

void AppendRecordXml(std::string& xml, const QMRecord& record)
{
    Writer(xml).write(record);
}

std::string RecordXmlDocument(const QMRecord& record)
{
    std::string xml(kDeclaration);
    xml += "<records>";
    AppendRecordXml(xml, record);
    xml += "</records>";
    return xml;
}

std::string_view RecordElementsOf(std::string_view document)
{
    constexpr std::string_view endTag = "</record>";
    const std::size_t first = document.find("<record>");
    const std::size_t last = document.rfind(endTag);
    if (first == document.npos || last == document.npos || last < first)
        return {};
    return document.substr(first, last + endTag.size() - first);
}

bool LoadXML(std::string_view xml, QMRecord& record)
{
    bool found = false;
    RecordXmlReader reader([&](QMRecord&& read) {
        if (!std::exchange(found, true))
            record = std::move(read);
        return true;
    });
    const bool wellFormed = reader.read(xml) == RecordXmlReader::Result::Ok;
    if (!found)
        record = reader.unfinishedRecord();
    return wellFormed && found;
}
