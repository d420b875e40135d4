/*
 * Lets gSOAP parse a sync reply from memory as if it came over a connection, with or without a
 * download of an attachment. The first byte sets the options, and a receive callback hands out the
 * rest. Afterwards a failed download must have left no file, a finished one must keep to its
 * listed length, and an error in the reply must surface as a fault.
 */
#include "fuzz/FuzzTargets.h"
#include "web/SoapConnection.h"
#include "web/SoapException.h"
#include "web/sync/SyncTransport.h"

#include <QFile>
#include <QFileInfo>

#include <stdsoap2.h>

#include <cstring>

namespace Fuzz {
namespace {

struct Input {
    std::string_view bytes;
};

// Stands in for the socket: each call hands out the next piece and shortens the view. With 100
// bytes left and a count of 64, the calls return 64, 36 and then 0, which gSOAP takes as the end
// of input.
size_t Receive(soap* context, char* buffer, size_t count)
{
    auto* input = static_cast<Input*>(context->user);
    const size_t taken = std::min(count, input->bytes.size());
    std::memcpy(buffer, input->bytes.data(), taken);
    input->bytes.remove_prefix(taken);
    return taken;
}

} // namespace

void SyncReply(std::string_view bytes)
{
    if (bytes.empty())
        return;
    // Bit 0 asks for a download, bit 1 says that a length was listed, and the six high bits give
    // it: byte 0x0F is a download listed at 3 * 64 = 192 bytes. Without bit 1 the length is -1 and
    // isn't checked.
    const bool download = bytes.front() & 1;
    // A download that the service listed at a length, which one that goes past it mustn't.
    const std::int64_t listed =
        bytes.front() & 2 ? (static_cast<unsigned char>(bytes.front()) >> 2) * 64 : -1;
    Input input{bytes.substr(1)};
    soap* context = soap_new1(SOAP_C_UTFSTRING);
    Web::SoapConnection::LimitInput(context);
    // The context keeps only a pointer, so the input must live until the reading is over.
    context->user = &input;
    context->frecv = Receive;
    soap_set_namespaces(context, QMWebSync::xrpcNamespaces);
    if (download)
        soap_set_imode(context, SOAP_ENC_MTOM);
    {
        // The target and the reply belong to this inner block so that they are gone before the
        // context is torn down.
        std::optional<QMWebSync::DownloadTarget> target;
        if (download)
            target.emplace(context, "fuzzed", listed);
        QMWebSync::response reply;
        int status = QMWebSync::_read_response(context, reply);
        if (target) {
            // Replaces the parser's status, so a download that fails at its end also counts as a
            // failed reply below.
            status = target->finish(status);
            const QFileInfo file(QMWebSync::DownloadFolder() + "/fuzzed");
            Check(!file.exists() || status == 0, "a failed download left its file");
            Check(listed < 0 || !file.exists() || file.size() <= listed, "a download went past its length");
            // The name is the same for each input, so a file left here would be taken for the next
            // one's.
            QFile::remove(file.filePath());
        }
        if (status == 0) {
            try {
                // A reply that parses may still report an error, which must then carry the code
                // kFault.
                QMWebSync::FailXRPCError(reply);
            } catch (const CSoapException& failure) {
                Check(failure.GetErrorCode() == CSoapException::kFault, "an error in a reply is no fault");
            }
            Check(!reply.fn_ || std::all_of(reply.fn_->begin(), reply.fn_->end(),
                                            [](const auto& each) {
                                                return !each.map_ || !each.map_->val_ ||
                                                       each.map_->val_->size() < 10'000'001;
                                            }),
                  "a reply holds more than it may");
        }
    }
    // gSOAP needs this order: the objects it made, then its other data, then the context itself.
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
}

} // namespace Fuzz
