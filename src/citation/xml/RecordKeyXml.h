#pragma once

#include "citation/RecordKey.h"
#include "citation/xml/CXMLPersist.h"

namespace Common {
class CXmlWriter;
}

// A record's keys as the content of an element: <key app="QM" db-id="9f3c" timestamp="1500000000">12</key>
namespace WT {

void WriteRecordKeys(Common::CXmlWriter& xml, const RecordKeys& keys);
CXMLPersist ReadRecordKeys(RecordKeys& keys);

} // namespace WT
