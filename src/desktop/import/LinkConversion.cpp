#include "desktop/import/LinkConversion.h"

#include "foundation/net/URLDownload.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TextPieces.h"
#include "widgets/urls/QMURL.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// What a linked file may be: as long as a PDF that finding full text would take, and as long in coming.
constexpr std::int64_t kMostBytes = std::int64_t(256) << 20;
constexpr int kMostMs = 10 * 60'000;

bool isWebAddress(const QString& text)
{
    return text.startsWith("http://", Qt::CaseInsensitive) ||
           text.startsWith("https://", Qt::CaseInsensitive);
}

Field attachmentOf(const CPath& file, std::wstring& text)
{
    const QUrl address = QUrl::fromLocalFile(QFileInfo(file.qstring()).absoluteFilePath());
    text = address.toString(QUrl::FullyEncoded).toStdWString();
    return Field::FileAttachments;
}

} // namespace

Field ConvertLink(std::wstring& text)
{
    text = std::wstring(Common::Trim(text));
    if (isWebAddress(ToQString(text))) {
        const QMURL::DownloadResult download =
            QMURL::DownloadURL({.address = text, .maxBytes = kMostBytes, .totalTimeoutMs = kMostMs});
        // A server's error page is no file of the reference's, whatever its type says.
        if (download && download.isErrorPage())
            QFile::remove(download.file.qstring());
        return download && !download.isErrorPage() ? attachmentOf(download.file, text) : Field::Url;
    }
    if (QMURL::HasScheme(text))
        return Field::Url;
    const CPath file = text;
    return file.exists() && !file.is_directory() ? attachmentOf(file, text) : Field::Notes;
}
