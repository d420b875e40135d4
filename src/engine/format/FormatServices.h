/*
 * Services that format library records, or records given as XML, in a named style and pass the
 * text to the caller's callback entry by entry.
 */
#pragma once

#include "services/IFormatRecordListService.h"
#include "services/IFormatService.h"

namespace Engine {

struct BibliographyEntry;

class FormatRecordListService final : public CBaseObject<OVServices::IFormatRecordListService> {
public:
    Status FormatRecordList(std::vector<RecordId> records, std::string_view specXml,
                            OVServices::IFormatServiceCallback& callback,
                            OVServices::IProgress* progress) override;
    // Lists of up to 2000 records share what they load, so a whole record in three of them is
    // loaded once.
    Status FormatRecordLists(std::span<const ListToFormat> lists, std::string_view specXml,
                             OVServices::IFormatListsCallback& callback) override;
};

class FormatService final : public CBaseObject<OVServices::IFormatService> {
public:
    Status GetOutputStyles(std::vector<std::string>& names) override;
    // Citations come before the list; citing record 4 of three fails before anything is delivered.
    Status FormatReferences(std::string_view requestXml,
                            OVServices::IFormatServiceCallback& callback) override;
};

// As one record, with the mark before each paragraph that hangs.
void Deliver(const BibliographyEntry& entry, OVServices::IFormatServiceCallback& callback);

} // namespace Engine
