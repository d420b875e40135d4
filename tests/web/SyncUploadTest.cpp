#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"

#include "support/web/LoopbackHttpServer.h"

#include <gmock/gmock.h>

using namespace QMWebSync;

namespace {

// A reference upload answered by a fault in place of its references' answers answered none of them, also by
// one that counts as none elsewhere (the service failed to send an e-mail): they are left to be sent.
TEST(SyncUploadTest, AnUploadAnsweredByAFaultAnswersNoneOfItsReferences)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Reply{
            "<?xml version=\"1.0\"?><response><error code=\"Server.SharedLibrary.internalEmailException\">"
            "The e-mail could not be sent.</error></response>",
            "200 OK\r\nContent-Type: text/xml; charset=utf-8"};
    });
    RecordMap records;
    for (const char* key : {"1", "2"}) {
        CSyncChunk record;
        record.id = key;
        record.guid = std::string("guid-") + key;
        records.emplace(key, record);
    }
    CBasePtr<Transfer::ITransferDetails> bag = Transfer::ITransferDetailsImp::CreateInstance();
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, server.address("/qmwservices/xrpc").c_str());
    bag->SetInfo(Transfer::kRecordMap, &records);
    CSyncSoapServer sync;
    EXPECT_NO_THROW(CreateReference(sync, bag));
    for (const auto& [key, record] : records)
        EXPECT_NE(record.failure, "") << key;
}

} // namespace
