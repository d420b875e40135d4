/*
 * Declares the service that packs records into bytes, which may still be being written when
 * WriteRecords returns, and adds such bytes to a library.
 */
#pragma once

#include "services/IDatabaseScrap.h"

namespace Engine {

// Service 131.
class DatabaseScrap final : public CBaseObject<Quillmark::IDatabaseScrap> {
public:
    Status WriteRecords(const OVServices::IRecordList& records,
                        CBasePtr<Quillmark::IScrapBytes>& bytes) override;
    Status ReadRecords(std::string_view bytes, OVServices::IDatabase& into, OVServices::IProgress* progress,
                       CBasePtr<OVServices::IRecordList>& added) override;
};

} // namespace Engine
