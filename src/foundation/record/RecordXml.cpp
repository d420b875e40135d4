/*
 * Turns a record into XML and back. Each record is written by a Writer of its own, which walks the
 * table of field elements and opens or closes group elements as the next field needs them; a
 * document wraps the same output in a declaration and a records element. Reading is left to
 * RecordXmlReader, and the first record that it delivers is the one kept.
 */
#include "foundation/record/RecordXml.h"

#include "foundation/record/RecordXmlElements.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/StyledTextXml.h"
#include "foundation/xml/CXmlWriter.h"

using namespace RecordXml;

namespace {

// Serves for one record. m_group must name the innermost group element that is open, since moveTo
// works out from it alone which tags to write.
class Writer {
public:
    std::string write(const QMRecord& record)
    {
        m_xml.OpenElement(kRecord);
        writeKey(record);
        m_xml.OpenElement(kReferenceType);
        m_xml.AddAttribute("name", record.GetReferenceTypeName());
        m_xml.CloseElement(std::to_string(static_cast<int>(record.GetReferenceType())));
        // The fields come in the table's order, and empty ones leave no element. Groups are opened
        // only for a field with text, so none is written empty, and neighbours in the table that
        // share a group share its element.
        for (const FieldElement& element : kFieldElements) {
            if (const CStyledString& text = record.GetField(element.field); !text.empty()) {
                moveTo(element.group);
                writeField(element, text);
            }
        }
        // Closes the groups that the last field left open, so that the dates lie directly in the
        // record element.
        moveTo(Group::Record);
        const auto [added, updated] = record.GetTimestamps();
        if (added != 0)
            m_xml.AddElement(kAdded, added);
        if (updated != 0)
            m_xml.AddElement(kUpdated, updated);
        m_xml.CloseElement();
        return m_xml.TakeOutput();
    }

private:
    static const GroupElement& elementOf(Group group)
    {
        // The result of the search isn't checked: every group but Record needs an entry in
        // kGroupElements. Record itself is never looked up.
        return *std::ranges::find(kGroupElements, group, &GroupElement::group);
    }

    static bool contains(Group outer, Group inner)
    {
        // Climbs from `inner` through its parents. The climb ends at Record, so the parents of
        // every group must lead there.
        return outer == inner || (inner != Group::Record && contains(outer, elementOf(inner).parent));
    }

    // Closes and opens elements until the next one written lies in `group`.
    void moveTo(Group group)
    {
        // First climbs to the nearest open group that contains the target; the recursion then
        // opens the missing ones from the outside in. Going from one group to a sibling closes the
        // first and opens the second, and leaves their shared parent open.
        for (; !contains(m_group, group); m_group = elementOf(m_group).parent)
            m_xml.CloseElement();
        if (m_group == group)
            return;
        moveTo(elementOf(group).parent);
        m_xml.OpenElement(elementOf(group).name);
        m_group = group;
    }

    void writeKey(const QMRecord& record)
    {
        const CStyledString& library = record.GetField(Field::SourceLibraryId);
        // A record without a source library gets no key element at all.
        if (library.empty())
            return;
        const CStyledString& number = record.GetField(Field::SourceRecordNumber);
        m_xml.OpenElement(kForeignKeys);
        m_xml.OpenElement(kKey);
        m_xml.AddAttribute("app", kOwnApplication);
        m_xml.AddAttribute("db-id", library.text());
        if (const std::int64_t added = record.GetTimestamps().added)
            m_xml.AddAttribute("timestamp", added);
        // The number in the source library goes first; the record's own number stands in when that
        // is empty.
        m_xml.CloseElement((number.empty() ? record.GetField(Field::RecordNumber) : number).text());
        m_xml.CloseElement();
    }

    void writeField(const FieldElement& element, const CStyledString& text)
    {
        m_xml.OpenElement(element.name);
        if (element.item.empty())
            WriteStyledTextXml(m_xml, text);
        else
            writeLines(element.item, text);
        m_xml.CloseElement();
    }

    void writeLines(std::string_view item, const CStyledString& text)
    {
        CStyledPieces lines(text);
        // The bound is inclusive so that a final line break yields a last, empty item: "a\n" has
        // length 2 and gives "a" from 0 to 1, then an empty item at 2, and ends at 3.
        for (int start = 0; start <= text.length();) {
            const auto end =
                static_cast<int>(std::min(text.text().find_first_of(L"\r\n", start), text.text().size()));
            m_xml.OpenElement(item);
            WriteStyledTextXml(m_xml, lines.Mid(start, end - start));
            m_xml.CloseElement();
            start = end + 1;
        }
    }

    CXmlWriter m_xml;
    Group m_group = Group::Record;
};

} // namespace

void AppendRecordXml(std::string& xml, const QMRecord& record)
{
    xml += Writer().write(record);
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
    // The closing bracket in the search text keeps this from matching the "<records>" wrapper. The
    // result runs to the last end tag, so several records come out together, and it is a view that
    // lives no longer than the document's text.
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
        // Only the first record gets through; the exchange marks it as found, and later ones are
        // dropped.
        if (!std::exchange(found, true))
            record = std::move(read);
        return true;
    });
    const bool wellFormed = reader.read(xml) == RecordXmlReader::Result::Ok;
    // Without a complete record, the caller gets what was read of an unfinished one. `record` is
    // thus overwritten even when the result is false, which also happens when the XML breaks off
    // after the first record.
    if (!found)
        record = reader.unfinishedRecord();
    return wellFormed && found;
}
