#include "addin/online/SearchResponse.h"

#include "citation/xml/CXMLPersist.h"
#include "foundation/text/Utf8.h"

namespace {

WT::CXMLPersist readRecords(SearchResponse& response)
{
    return WT::ReadChildren("record", [&response](const WT::XmlAttributeList& attributes) {
        auto captured = std::make_shared<std::wstring>();
        WT::CXMLPersist capture = WT::CaptureElement(*captured, "record", attributes, true);
        capture.OnEnd = [end = std::move(capture.OnEnd), captured, &response] {
            end();
            response.push_back(Common::ToUTF8(*captured));
        };
        return capture;
    });
}

WT::CXMLPersist readContainer(SearchResponse& response)
{
    return {
        .OnStartElem = [&response](std::string_view name, const WT::XmlAttributeList&) -> WT::CXMLPersist {
            if (name == "xml")
                return readContainer(response);
            if (name == "records")
                return readRecords(response);
            return {};
        }};
}

} // namespace

bool LoadXML(std::string_view xml, SearchResponse& response)
{
    return WT::LoadDocument(xml, readContainer(response));
}
