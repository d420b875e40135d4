#include "bibstyle/ContentCacheFile.h"

#include "foundation/files/CSystemPath.h"

#include <QDataStream>

#include <cmath>

namespace {

using Seconds = std::chrono::duration<double>;

// Times are kept as seconds since 2001.
constexpr FileTime kEpoch{std::chrono::seconds(978'307'200)};
constexpr double kFarthestSeconds = 5e9;

void writeText(QDataStream& out, const std::string& text)
{
    out.writeBytes(text.data(), static_cast<uint>(text.size()));
}

std::string readText(QDataStream& in)
{
    QByteArray bytes;
    in >> bytes;
    return bytes.toStdString();
}

} // namespace

ContentCacheFile::ContentCacheFile(const CPath& name, CPath contentFolder)
    : m_path(ApplicationSupportFolder() / name), m_contentFolder(std::move(contentFolder))
{
}

std::vector<CContentFileInfo> ContentCacheFile::ReadCacheFile() const
{
    QDataStream in(QByteArray::fromStdString(CFileUtils::read(m_path).value_or("")));
    in.setByteOrder(QDataStream::LittleEndian);
    std::vector<CContentFileInfo> records;
    if (CPath(readText(in)) != m_contentFolder)
        return records;
    while (!in.atEnd()) {
        const CPath path = readText(in);
        double seconds = 0;
        in >> seconds;
        std::string info = readText(in);
        if (in.status() != QDataStream::Ok || !(std::abs(seconds) < kFarthestSeconds))
            break;
        records.push_back(
            {path, std::move(info), kEpoch + std::chrono::round<FileTime::duration>(Seconds(seconds))});
    }
    return records;
}

void ContentCacheFile::WriteCacheFile(const std::vector<CContentFileInfo>& records) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    if (!records.empty())
        writeText(out, m_contentFolder.utf8());
    for (const CContentFileInfo& record : records) {
        writeText(out, record.path.utf8());
        out << Seconds(record.time - kEpoch).count();
        writeText(out, record.info);
    }
    (void)CFileUtils::write(m_path, bytes.toStdString());
}
