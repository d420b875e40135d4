#include "web/sync/SyncTransport.h"

#include "web/SoapException.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QMWebSync {

const Namespace xrpcNamespaces[] = {
    // Declared under a prefix that no element takes: a blank one, as "xmlns: =", made the request no XML at
    // all, and a default namespace would move every element of it into the sync namespace.
    {"xrpc", "https://sync.quillmark.invalid/xrpc41", nullptr, nullptr},
    // The runtime refers to an attachment by an element of this namespace.
    {"xop", "http://www.w3.org/2004/08/xop/include", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

// The product names the major release; the version goes on from there ("Quillmark R7.1.2").
constexpr const char* kProduct = "Quillmark R7";
constexpr const char* kVersionSuffix = QUILLMARK_VERSION_SUFFIX;
// The release's build number, as the update check gives it.
constexpr int kBuild = QUILLMARK_BUILD_NUMBER;

struct Download {
    std::string name;
    QString part;
    std::int64_t longest = kLongestAttachment;
    std::int64_t written = 0;
    FILE* file = nullptr;
    bool opened = false;
    bool failed = false;
    bool tooLong = false;
    bool received = false;
    // Why the file could not be written here, as a full disk: the system's error number.
    int writeError = 0;
};

// How far after the reply's document the attachment's part may begin, and how long its head may be.
constexpr size_t kLongestPartHead = 64 * 1024;

// The download of the call that runs on this thread.
thread_local Download* tDownload = nullptr;

// An upload's file is read as the attachment is written; its opening and closing are traced on stderr.
void* ReadOpen(soap* context, void* handle, const char* id, const char* type, const char*)
{
    std::fprintf(stderr, "Opening streaming outbound MIME channel for id=%s type=%s\n", id ? id : "",
                 type ? type : "");
    // A file that was closed already is sent no second time.
    if (!static_cast<UploadFile*>(handle)->file) {
        context->error = kUnreadableUpload;
        return nullptr;
    }
    return handle;
}

size_t Read(soap*, void* handle, char* bytes, size_t count)
{
    return std::fread(bytes, 1, count, static_cast<UploadFile*>(handle)->file);
}

void ReadClose(soap*, void* handle)
{
    std::fputs("Closing streaming outbound MIME channel\n", stderr);
    auto* upload = static_cast<UploadFile*>(handle);
    std::fclose(upload->file);
    upload->file = nullptr;
}

void* WriteOpen(soap* context, void*, const char*, const char*, const char*, enum soap_mime_encoding)
{
    Download* download = tDownload;
    if (!download || download->opened)
        return nullptr;
    download->opened = true;
    const int descriptor = ::open(QFile::encodeName(download->part).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    download->file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
    if (!download->file) {
        download->failed = true;
        download->writeError = errno ? errno : EIO;
        context->error = SOAP_EOF;
        return nullptr;
    }
    return download;
}

int Write(soap* context, void* handle, const char* bytes, size_t count)
{
    auto* download = static_cast<Download*>(handle);
    download->written += static_cast<std::int64_t>(count);
    if (download->written > download->longest) {
        download->failed = download->tooLong = true;
        return context->error = kDownloadTooLong;
    }
    while (count > 0) {
        const size_t written = std::fwrite(bytes, 1, count, download->file);
        if (written == 0) {
            download->failed = true;
            download->writeError = errno ? errno : EIO;
            return SOAP_EOF;
        }
        bytes += written;
        count -= written;
    }
    return SOAP_OK;
}

void WriteClose(soap*, void* handle)
{
    auto* download = static_cast<Download*>(handle);
    if (std::fclose(download->file) != 0) {
        download->failed = true;
        download->writeError = errno ? errno : EIO;
    }
    download->file = nullptr;
}

// The start of a request's message. The runtime's own frees what the last message left and clears its tables
// of ids and of pointers whole, thousands of slots however few were used. A plain call leaves none: the
// reply's reader enters ids only under SOAP's encoding, the writer notes pointers only for attachments, and
// the end of the reply let go of its namespaces. The attributes that it read are then only hidden, to be
// written by no element of the request, and the runtime's state is reset as its start would.
void BeginRequest(soap* context)
{
    if (context->version != 0 || context->pblk || context->nlist || context->blist || context->xlist) {
        soap_begin(context);
        return;
    }
    soap_clr_attr(context);
    context->error = SOAP_OK;
    if (!context->keep_alive)
        context->bufidx = context->buflen = 0;
    context->mode = 0;
    context->encoding = 0;
    context->part = SOAP_END;
    context->peeked = 0;
    context->ahead = 0;
    context->level = 0;
}

// The boundary between a request's parts, as long and of the same characters as the runtime's own. The
// runtime draws each of its characters from the TLS library's generator, which checks the process's id at
// each of the sixty draws; one that is already set it only takes, after checking it against attachments held
// in memory.
char* ChooseMimeBoundary(soap* context)
{
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr size_t kLength = 64;
    char* boundary = static_cast<char*>(soap_malloc(context, kLength + 1));
    if (!boundary)
        return nullptr;
    quint64 random[kLength / 8];
    QRandomGenerator::global()->fillRange(random);
    boundary[0] = boundary[1] = boundary[kLength - 2] = boundary[kLength - 1] = '=';
    for (size_t at = 2; at < kLength - 2; ++at)
        boundary[at] = kCharacters[(random[at / 8] >> (at % 8 * 8)) & 0x3F];
    boundary[kLength] = '\0';
    return boundary;
}

// What the request travels as: the type of its root part, and no SOAP action.
int Exchange(soap* context, const std::string& endpoint, request& message, response& reply, bool counted,
             std::string_view calls = {}, const std::function<void()>& sent = {})
{
    _get_appID(message.src);
    BeginRequest(context);
    context->encodingStyle = nullptr;
    message.soap_serialize(context);
    if (counted) {
        context->mime.boundary = ChooseMimeBoundary(context);
        if (soap_begin_count(context))
            return soap_closesock(context);
        if ((context->mode & SOAP_IO_LENGTH) && _put_request(context, message, calls))
            return soap_closesock(context);
        if (soap_end_count(context))
            return soap_closesock(context);
    }
    if (soap_connect(context, endpoint.c_str(), nullptr) || _put_request(context, message, calls) ||
        soap_end_send(context))
        return soap_closesock(context);
    if (sent)
        sent();
    const int status = _read_response(context, reply);
    soap_clr_mime(context);
    soap_closesock(context);
    return status;
}

} // namespace

namespace {

// The rest of the message, from what the runtime has read ahead and then from the connection.
class Rest {
public:
    static constexpr size_t kBlock = 1 << 16;

    explicit Rest(soap* context) : m_context(context)
    {
        m_bytes.assign(context->buf + context->bufidx, context->buf + context->buflen);
        context->bufidx = context->buflen;
    }

    // False at the end of the message.
    bool more()
    {
        char block[kBlock];
        const size_t count = m_context->frecv(m_context, block, sizeof block);
        m_bytes.append(block, count);
        return count > 0;
    }
    // Waits until the text is there, within `within` bytes of what is held; its position, or npos.
    size_t find(std::string_view text, size_t from, size_t within)
    {
        for (;;) {
            if (const size_t at = m_bytes.find(text, from); at != std::string::npos)
                return at < within ? at : std::string::npos;
            if (m_bytes.size() >= within)
                return std::string::npos;
            from = m_bytes.size() > text.size() ? m_bytes.size() - text.size() : 0;
            if (!more())
                return std::string::npos;
        }
    }
    std::string& bytes() { return m_bytes; }

private:
    soap* m_context;
    std::string m_bytes;
};

// The runtime reads an attachment a byte at a time; a download's part is passed to its file a block at a
// time instead, up to the boundary that ends it. Only the first attachment is the download.
int StreamAttachment(soap* context, Download& download)
{
    Rest rest(context);
    const std::string boundary = std::string("--") + context->mime.boundary;
    const size_t start = rest.find(boundary, 0, kLongestPartHead);
    const size_t head =
        start == std::string::npos ? start : rest.find("\r\n\r\n", start, start + kLongestPartHead);
    if (head == std::string::npos) {
        context->keep_alive = 0;
        return SOAP_OK; // No attachment: nothing to write.
    }
    void* file = WriteOpen(context, nullptr, nullptr, nullptr, nullptr, SOAP_MIME_BINARY);
    if (!file)
        return SOAP_EOF;
    rest.bytes().erase(0, head + 4);
    const std::string end = "\r\n" + boundary;
    for (;;) {
        const size_t at = rest.bytes().find(end);
        const size_t safe = at != std::string::npos            ? at
                            : rest.bytes().size() > end.size() ? rest.bytes().size() - end.size()
                                                               : 0;
        if (safe > 0 && Write(context, file, rest.bytes().data(), safe) != SOAP_OK)
            break;
        // What the boundary may begin with is held back; it doesn't grow with what arrives.
        rest.bytes().erase(0, safe);
        if (at != std::string::npos)
            break;
        if (!rest.more()) {
            download.failed = true;
            break;
        }
    }
    WriteClose(context, file);
    // Whatever follows the part stays unread, so the connection isn't used again.
    context->keep_alive = 0;
    return download.tooLong      ? kDownloadTooLong
           : download.writeError ? kDownloadUnwritable
           : download.failed     ? SOAP_EOF
                                 : SOAP_OK;
}

// The end of a reply that was read whole. The runtime's own end walks its table of ids and references several
// times over, thousands of slots whatever the reply, to resolve them; it reads an id or a reference only
// under SOAP's encoding, which the vocabulary's plain XML never takes, so that the table stays empty. A plain
// body, without attachments, chunks or compression, then ends with the namespaces that its reading declared.
int EndReply(soap* context)
{
    const bool plain = context->version == 0 && (context->mode & SOAP_IO) != SOAP_IO_CHUNK &&
                       !(context->mode & (SOAP_ENC_DIME | SOAP_ENC_MIME | SOAP_ENC_ZLIB)) &&
                       !context->xlist && !context->fpreparefinalrecv;
    if (!plain)
        return soap_end_recv(context);
    context->part = SOAP_END;
    while (soap_nlist* declared = context->nlist) {
        context->nlist = declared->next;
        SOAP_FREE(context, declared);
    }
    return SOAP_OK;
}

} // namespace

// As the request's own writer, but with the calls given where it would write its own.
int _put_request(soap* context, const request& message, std::string_view calls)
{
    if (calls.empty())
        return message.soap_put(context, "request", nullptr);
    if (!message.src.empty())
        soap_set_attr(context, "src", message.src.c_str(), 1);
    if (soap_element_begin_out(context, "request",
                               soap_embedded_id(context, -2, &message, SOAP_TYPE_QMWebSync_request),
                               nullptr) ||
        soap_send_raw(context, calls.data(), calls.size()) || soap_element_end_out(context, "request"))
        return context->error;
    return SOAP_OK;
}

int _read_response(soap* context, response& reply)
{
    if (soap_begin_recv(context) || !reply.soap_get(context, "response", nullptr))
        return context->error ? context->error : SOAP_EOF;
    // The block reader takes the connection's bytes as they come, so it reads only a plain body; a chunked
    // or compressed one is read by the runtime, which passes the attachment to the same file.
    const bool plain = (context->mode & SOAP_IO) != SOAP_IO_CHUNK && !(context->mode & SOAP_ENC_ZLIB);
    if (tDownload && plain && (context->mode & SOAP_ENC_MIME) && context->mime.boundary) {
        const int status = StreamAttachment(context, *tDownload);
        soap_clr_mime(context);
        return status;
    }
    if (EndReply(context))
        return context->error ? context->error : SOAP_EOF;
    return SOAP_OK;
}

bool _get_appID(std::string& id)
{
    static const std::string kId =
        std::string("app.id=") + kProduct + kVersionSuffix + " \"\" [bld " + std::to_string(kBuild) + "]";
    id = kId;
    return true;
}

int _send_request(soap* context, const std::string& endpoint, request& message, response& reply,
                  std::string_view calls, const std::function<void()>& sent)
{
    return Exchange(context, endpoint, message, reply, false, calls, sent);
}

int _put_data(soap* context, const std::string& endpoint, request& message, response& reply)
{
    context->fmimereadopen = ReadOpen;
    context->fmimeread = Read;
    context->fmimereadclose = ReadClose;
    const int status = Exchange(context, endpoint, message, reply, true);
    return status ? status : context->error;
}

bool _add_value(const std::string& name, const std::wstring& text, std::list<val>& values)
{
    val value;
    value.name = name;
    value.__item = text;
    values.push_back(std::move(value));
    return true;
}

std::wstring _group_type(long kind)
{
    return kind == 8 ? L"3" : kind == 4 ? L"2" : L"1";
}

UploadFile::~UploadFile()
{
    if (file)
        std::fclose(file);
}

int _open_data(soap* context, int index, const std::wstring& path, _xop__Include& attachment,
               UploadFiles& files)
{
    soap_default__xop__Include(context, &attachment);
    // Closed in a program that starts while the file goes up.
    FILE* file = std::fopen(QFile::encodeName(QString::fromStdWString(path)).constData(), "rbe");
    struct stat status = {};
    // Sent without its bytes, or cut at the size an attachment can count, it would seem to succeed.
    if (!file || ::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > INT_MAX) {
        if (file)
            std::fclose(file);
        context->error = kUnreadableUpload;
        return kUnreadableUpload;
    }
    UploadFile& upload = files.emplace_back();
    upload.file = file;
    attachment.__ptr = reinterpret_cast<unsigned char*>(&upload);
    attachment.__size = static_cast<int>(status.st_size);
    char id[32];
    std::snprintf(id, sizeof id, "cid:id%d", index);
    attachment.id = soap_strdup(context, id);
    attachment.type = soap_strdup(context, "application/octet-stream");
    attachment.options = nullptr;
    return 0;
}

void FailXRPCError(const response& reply)
{
    const error* failure = reply.error_;
    if (!failure && reply.fn_ && !reply.fn_->empty())
        failure = reply.fn_->front().error_;
    if (failure)
        throw CSoapException(CSoapException::kFault, failure->code ? failure->code : "", failure->__item);
}

QString DownloadFolder()
{
    const QString folder = Platform::Folders::temporary() + "/downloads";
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool IsSafeDownloadName(std::string_view name)
{
    if (name.empty() || name.size() > 200 || name == "." || name == ".." || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == '{' || c == '}';
    });
}

DownloadTarget::DownloadTarget(soap* context, const std::string& name, std::int64_t longest)
    : m_context(context)
{
    auto* download = new Download;
    download->name = name;
    download->longest = longest < 0 ? kLongestAttachment : longest;
    download->part = DownloadFolder() + "/" + QString::fromStdString(name) + ".part";
    tDownload = download;
    context->fmimewriteopen = WriteOpen;
    context->fmimewrite = Write;
    context->fmimewriteclose = WriteClose;
}

DownloadTarget::~DownloadTarget()
{
    Download* download = tDownload;
    tDownload = nullptr;
    m_context->fmimewriteopen = nullptr;
    m_context->fmimewrite = nullptr;
    m_context->fmimewriteclose = nullptr;
    if (download->file)
        std::fclose(download->file);
    QFile::remove(download->part);
    delete download;
}

int DownloadTarget::finish(int status)
{
    Download* download = tDownload;
    if (download->tooLong)
        status = kDownloadTooLong;
    else if (download->writeError)
        status = kDownloadUnwritable;
    else if (status == 0 && download->failed)
        status = SOAP_EOF;
    const QString target = DownloadFolder() + "/" + QString::fromStdString(download->name);
    if (status != 0 || !download->opened) {
        QFile::remove(target);
        if (status == kDownloadUnwritable)
            m_context->errnum = download->writeError;
        return status;
    }
    QFile::remove(target);
    if (::rename(QFile::encodeName(download->part).constData(), QFile::encodeName(target).constData()) != 0) {
        m_context->errnum = errno ? errno : EIO;
        return kDownloadUnwritable;
    }
    download->received = true;
    return 0;
}

bool DownloadTarget::received() const
{
    return tDownload && tDownload->received;
}

} // namespace QMWebSync
