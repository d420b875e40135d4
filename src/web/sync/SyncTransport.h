#pragma once

#include <QMWebSyncH.h>

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <string>
#include <string_view>

namespace Web {
class SoapConnection;
}

// The sync service's transport: one request document by HTTP POST, one response document back, files as
// MTOM attachments streamed from and to files.
namespace QMWebSync {

extern const Namespace xrpcNamespaces[];

enum Status {
    // An upload whose file cannot be read, or is larger than an attachment can be.
    kUnreadableUpload = 10002,
    // A download whose name is not a plain file name.
    kUnsafeDownloadName = 10003,
    // A download whose file is longer than the service said it is, or than an attachment can be.
    kDownloadTooLong = 10006,
    // A download whose file could not be written here, as on a full disk; the system's error number is the
    // context's `errnum`.
    kDownloadUnwritable = 10007,
};

// The longest file that a download takes when the service gave no size: what an upload can carry.
inline constexpr std::int64_t kLongestAttachment = 0x7fff'ffff;

bool _get_appID(std::string& id);
// 0, or the runtime's status. Nothing is thrown. Calls written already go in the request in place of its own;
// `sent` is called once the request has gone, before the answer is read.
int _send_request(soap* context, const std::string& endpoint, request& message, response& reply,
                  std::string_view calls = {}, const std::function<void()>& sent = {});
int _put_data(soap* context, const std::string& endpoint, request& message, response& reply);
// Writes the request, with calls written already in place of its own when there are any; 0 or the runtime's
// status.
int _put_request(soap* context, const request& message, std::string_view calls);
// Reads the reply of a request that was sent, with its attachments; 0 or the runtime's status.
int _read_response(soap* context, response& reply);
bool _add_value(const std::string& name, const std::wstring& text, std::list<val>& values);
std::wstring _group_type(long kind);
// The file of an upload, from the request's making on. The runtime closes it once it has streamed it as the
// attachment; one that never went, as when the connection was refused, is closed as it goes.
struct UploadFile {
    UploadFile() = default;
    ~UploadFile();
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    FILE* file = nullptr;
};
// The files of a request, as long as it lives.
using UploadFiles = std::list<UploadFile>;

// The file becomes the attachment of the include, and one of the files; 0, or kUnreadableUpload.
int _open_data(soap* context, int index, const std::wstring& path, _xop__Include& attachment,
               UploadFiles& files);
// Throws CSoapException 12 for an error in the reply, at its top or in its first result.
void FailXRPCError(const response& reply);

// Where downloads arrive, named by the resource's GUID: a folder that only the user can enter.
QString DownloadFolder();
// Whether the text can name a file there: one plain name, without a folder or a way out of it.
bool IsSafeDownloadName(std::string_view name);

// While it lives, the attachment of the reply goes to the file of that name in the download folder; the
// file appears only once it was written and closed whole.
class DownloadTarget {
public:
    // A longer file than `longest` bytes (kLongestAttachment when negative) stops the exchange, with
    // kDownloadTooLong.
    DownloadTarget(soap* context, const std::string& name, std::int64_t longest = -1);
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    // The status of the exchange, or of writing its file. A reply without an attachment leaves no file of
    // the name behind, so that an earlier download isn't taken for this one.
    int finish(int status);
    // Whether the reply's attachment became the file.
    bool received() const;

private:
    soap* m_context;
};

} // namespace QMWebSync
