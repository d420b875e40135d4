/*
 * Downloads by running a Transfer inside a local event loop until its reply has finished. The
 * Transfer sends its request on construction; write() takes the bytes as they arrive, expands them
 * where needed and hands them to keep(), which opens the file at the first ones. Trouble on the
 * way sets a flag and aborts the reply, which ends the loop, and finish() then turns the flags
 * into an error or commits the file. DownloadURLAsync does the same on a pool thread and posts the
 * result back.
 */
#include "foundation/net/URLDownload.h"

#include "foundation/files/CFileReplacement.h"
#include "foundation/net/BodyExpansion.h"
#include "foundation/net/SuggestedFileName.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace QMURL {
namespace {

constexpr int kSilenceTimeoutMs = 60'000;
constexpr int kProgressIntervalMs = 40;
constexpr int kPercent = 100;
constexpr int kFirstErrorStatus = 400;

// Counts up from 2 until a name is free: with "report.pdf" taken it tries "report 2.pdf", then
// "report 3.pdf". The check for links also catches one whose target is gone.
CPath freePath(const CPath& folder, const CPath& name)
{
    CPath path = folder / name;
    for (int number = 2; path.exists() || QFileInfo(path.qstring()).isSymLink(); ++number)
        path = folder / (name.stem() + L' ' + std::to_wstring(number) +
                         name.copy_unicode_item(CPath::item_dot_extension));
    return path;
}

// One request, written to its file as it arrives.
class Transfer : public QObject {
public:
    explicit Transfer(Download download) : m_download(std::move(download))
    {
        QNetworkRequest request{QUrl(ToQString(m_download.address))};
        request.setHeader(QNetworkRequest::UserAgentHeader, ToQString(m_download.userAgent));
        request.setTransferTimeout(kSilenceTimeoutMs);
        request.setRawHeader("Accept-Encoding", BodyExpansion::kAcceptEncoding);
        if (m_download.target.empty()) {
            // An address that ends in a slash has no file name, hence the fallback.
            const QString name = PlainFileName(request.url().fileName());
            m_download.target = freePath(Platform::Folders::temporary(), name.isEmpty() ? "download" : name);
        }
        m_reply = m_network.get(request);
        if (m_download.totalTimeoutMs > 0) {
            m_deadline.setSingleShot(true);
            connect(&m_deadline, &QTimer::timeout, this, [this] {
                // Set before abort(), which finishes the reply at once: finish() tells this case
                // from other errors by the flag.
                m_tookTooLong = true;
                m_reply->abort();
            });
            m_deadline.start(m_download.totalTimeoutMs);
        }
        connect(m_reply, &QIODevice::readyRead, this, &Transfer::write);
        // Where Qt stops expanding a compressed body, as one that expands beyond its bound, the reply waited
        // for the body's end, for good where its chunks never ended: it ends as the error is told.
        connect(
            m_reply, &QNetworkReply::errorOccurred, this,
            [this] {
                if (!isErrorPage() && !m_reply->isFinished())
                    m_reply->abort();
            },
            Qt::QueuedConnection);
        connect(m_reply, &QNetworkReply::errorOccurred, this, [this] {
            if (m_failure.isEmpty())
                m_failure = m_reply->errorString();
        });
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            // 512 of 2048 bytes give 51200 / 2048 = 25; a total that isn't known gives -1.
            m_percent = total > 0 ? static_cast<int>(received * kPercent / total) : -1;
        });
    }

    // The reply belongs to m_network and is destroyed with it, after the members declared below it
    // are gone, so its signals must not reach the lambdas by then.
    ~Transfer() override { m_reply->disconnect(); }

    QNetworkReply& reply() const { return *m_reply; }
    // Negative while the size is unknown.
    int percent() const { return m_percent; }

    // Call when the reply has finished.
    DownloadResult finish()
    {
        // The flags are looked at before the reply's own error, because the aborts that go with
        // them leave an error of their own, whose text would say only that the operation was
        // cancelled.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_refusedHTML && status >= kFirstErrorStatus)
            return {.error = wLocalString(
                        "The server answered %d %@.", status,
                        m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()),
                    .status = status};
        if (m_refusedHTML)
            return {.error = wLocalString("The server sent a web page in place of the file."),
                    .status = status};
        if (m_tookTooLong)
            return {.error = wLocalString("The server took too long to send it."), .status = status};
        if (m_tooLong)
            return {.error = wLocalString("The server sent more than %@.",
                                          QLocale().formattedDataSize(m_download.maxBytes)),
                    .status = status};
        if (m_unexpanded)
            return {.error = wLocalString("The server's reply could not be expanded, or was cut short."),
                    .status = status};
        // An error page passes and is saved like a file; the status in the result tells the
        // caller.
        if (m_reply->error() != QNetworkReply::NoError && !isErrorPage())
            return {.error = (m_failure.isEmpty() ? m_reply->errorString() : m_failure).toStdWString(),
                    .status = status};
        // Takes what was still buffered after the last readyRead, which can itself set one of the
        // flags.
        write();
        if (!m_refusedHTML && !m_tooLong && !m_unexpanded && m_expansion &&
            !m_expansion->finish([this](QByteArrayView bytes) { return keep(bytes); }))
            m_unexpanded = !m_tooLong;
        // This goes round once at most: with any of these flags set, the second call returns from
        // the checks at its top.
        if (m_refusedHTML || m_tooLong || m_unexpanded)
            return finish();
        // When nothing was kept, the file is opened here, so that an empty body still gives a
        // file.
        if (!m_file)
            m_file.emplace(m_path = choosePath());
        if (!m_file->commit())
            return {.error = Common::UTF8ToWide(m_file->error()), .status = status};
        return {.file = m_path, .status = status};
    }

private:
    // Qt calls it an error when the server answers in full with a status of 400 or more.
    bool isErrorPage() const
    {
        // Both tests are needed: a status of 400 or more with a lower error code means that the
        // connection broke before the page was whole.
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= kFirstErrorStatus &&
               m_reply->error() >= QNetworkReply::ContentAccessDenied;
    }

    void write()
    {
        if (!m_download.acceptHTML && m_reply->rawHeader("Content-Type").toLower().contains("text/html")) {
            m_refusedHTML = true;
            // Queued, since write() runs inside the reply's readyRead. Until the abort comes, more
            // data may be announced, which the flags make write() ignore.
            QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        if (m_refusedHTML || m_tooLong || m_unexpanded)
            return;
        const QByteArray bytes = m_reply->readAll();
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding");
        if (!BodyExpansion::IsReadable(encoding))
            return unexpanded();
        if (!BodyExpansion::IsCompressed(encoding)) {
            keep(bytes);
            return;
        }
        if (!m_expansion)
            m_expansion.emplace(encoding);
        // False may also mean that keep() stopped at the size limit, which has set its own flag
        // and queued the abort.
        if (!m_expansion->expand(bytes, [this](QByteArrayView expanded) { return keep(expanded); }) &&
            !m_tooLong)
            unexpanded();
    }

    void unexpanded()
    {
        m_unexpanded = true;
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    bool keep(QByteArrayView bytes)
    {
        // Counts expanded bytes, and the limit itself still passes: with maxBytes at 100, the
        // 101st byte fails.
        m_received += bytes.size();
        // A reply that says it is longer fails before any of it is written; where it is compressed, it says
        // the length of what was compressed.
        const QVariant said = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (m_download.maxBytes > 0 && (m_received > m_download.maxBytes ||
                                        (said.isValid() && said.toLongLong() > m_download.maxBytes))) {
            m_tooLong = true;
            QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return false;
        }
        // Opened only now, because the reply's headers decide the name, and after the size check,
        // so that a reply refused at once opens no file.
        if (!m_file)
            m_file.emplace(m_path = choosePath());
        m_file->write(std::string(bytes.data(), static_cast<size_t>(bytes.size())));
        return true;
    }

    // The suggestion can also come from the reply's address, so a target "a.pdf" becomes "b.pdf"
    // if that is what the address ends in. A match with the target's name, whatever its case,
    // keeps the target itself, even if it exists; another name goes through freePath() and
    // replaces nothing.
    CPath choosePath() const
    {
        const QString name = SuggestedFileName(*m_reply);
        const CPath& target = m_download.target;
        if (name.isEmpty() ||
            name.compare(target.get_item(CPath::item_name).qstring(), Qt::CaseInsensitive) == 0)
            return target;
        return freePath(target.get_item(CPath::item_parent), name);
    }

    Download m_download;
    QNetworkAccessManager m_network;
    QNetworkReply* m_reply;
    CPath m_path;
    std::optional<CFileReplacement> m_file;
    qint64 m_received = 0;
    int m_percent = -1;
    // Where the server sent a compressed body; the plain one passes through it as it is.
    std::optional<BodyExpansion> m_expansion;
    bool m_refusedHTML = false;
    bool m_tooLong = false;
    bool m_unexpanded = false;
    QTimer m_deadline;
    bool m_tookTooLong = false;
    // Qt's text of the first error, which an abort for it would replace.
    QString m_failure;
};

bool report(OVServices::IProgress& progress, int percent)
{
    // The progress starts without a range, and gets one of 0 to 100 when the first percentage is
    // known. False from here means that the download should stop.
    if (percent >= 0) {
        if (progress.IsIndeterminate())
            progress.BeginProgress(0, kPercent, {});
        if (!progress.UpdateProgress(percent))
            return false;
    }
    return progress.CheckProgress();
}

} // namespace

DownloadResult DownloadURL(const Download& download, OVServices::IProgress* progress,
                           std::wstring_view message)
{
    Transfer transfer(download);
    QEventLoop wait;
    QTimer tick;
    QObject::connect(&transfer.reply(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
    QObject::connect(&tick, &QTimer::timeout, &wait, &QEventLoop::quit);
    tick.start(kProgressIntervalMs);

    if (progress)
        progress->BeginProgress(0, 0, Common::ToUTF8(message));
    while (!transfer.reply().isFinished()) {
        // Returning destroys the transfer, whose file has not been committed.
        if (progress && !report(*progress, transfer.percent()))
            return {.cancelled = true};
        // Returns when the reply finishes or at the next tick, so that progress and cancelling are
        // looked at every 40 ms even while nothing arrives.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return transfer.finish();
}

void DownloadURLAsync(Download download, QObject* context, std::function<void(DownloadResult)> done)
{
    QThreadPool::globalInstance()->start(
        [download = std::move(download), context = QPointer(context), done = std::move(done)]() mutable {
            // Holds the pool thread for the whole download; the network manager and the event loop
            // are made on that thread and live there.
            DownloadResult result = DownloadURL(download);
            // Whether the context is still there can only be asked on its own thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [context = std::move(context), done = std::move(done), result = std::move(result)] {
                    if (context)
                        done(result);
                });
        });
}

} // namespace QMURL
