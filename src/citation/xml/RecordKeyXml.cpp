/*
 * Writes a record's keys as a series of key elements, with the id as text and the other members as
 * attributes, and reads them back in the same order.
 */
#include "citation/xml/RecordKeyXml.h"

#include "foundation/xml/CXmlWriter.h"

namespace WT {
namespace {

constexpr std::pair<std::string_view, std::string RecordKey::*> kAttributes[] = {
    {"app", &RecordKey::app}, {"db-id", &RecordKey::dbId}, {"timestamp", &RecordKey::timestamp}};

} // namespace

void WriteRecordKeys(CXmlWriter& xml, const RecordKeys& keys)
{
    for (const RecordKey& key : keys) {
        xml.OpenElement("key");
        for (const auto& [name, member] : kAttributes) {
            if (!(key.*member).empty())
                xml.AddAttribute(name, key.*member);
        }
        xml.CloseElement(key.id);
    }
}

CXMLPersist ReadRecordKeys(RecordKeys& keys)
{
    return ReadChildren("key", [&keys](const XmlAttributeList& attributes) {
        RecordKey& key = keys.emplace_back();
        // Sets the members from the same table that WriteRecordKeys uses, so a new row serves both
        // directions.
        for (const auto& [name, member] : kAttributes)
            key.*member = attributes.value(name);
        return ReadValue(key.id);
    });
}

} // namespace WT
