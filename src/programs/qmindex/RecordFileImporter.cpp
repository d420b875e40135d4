#include "programs/qmindex/RecordFileImporter.h"

#include "foundation/files/CFileUtils.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/IndexEvents.h"
#include "platform/settings/PropertyList.h"
#include "programs/qmindex/MetadataIndex.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace Platform;

namespace {

constexpr auto kRecordFolder = "SpotLight";
constexpr auto kMapping = ".mapping.plist";

bool isRecordFile(const QFileInfo& file)
{
    return file.suffix() == "qmr";
}

QVariantMap readMap(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    return PropertyList::Read(input.readAll()).toMap();
}

// The application writes the metadata into its own private folder, which is also ours; nothing else is
// read, nor deleted.
bool isOurTemporaryFile(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && !file.isSymLink() &&
           file.canonicalPath() == QFileInfo(Folders::temporary()).canonicalFilePath();
}

} // namespace

RecordFileImporter::RecordFileImporter(MetadataIndex& index, Report report)
    : m_index(index), m_report(std::move(report))
{
}

bool RecordFileImporter::importPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile() && isRecordFile(info))
        return importFile(info.absoluteFilePath());
    if (info.isDir() && info.suffix() == "qmkp")
        return importPackage(info.absoluteFilePath());
    if (info.isDir() && info.suffix() == "Data")
        return processDataFolder(info.absoluteFilePath());
    if (info.isDir() && info.fileName() == kRecordFolder)
        return processDataFolder(info.absolutePath());
    if (info.isFile() && info.suffix() == "qmk")
        return processDataFolder(info.absolutePath() + '/' + info.completeBaseName() + ".Data");
    return false;
}

// Its first folder of data, wherever it lies inside.
bool RecordFileImporter::importPackage(const QString& package)
{
    QDirIterator entries(package, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (entries.nextFileInfo().suffix() == "Data")
            return processDataFolder(entries.filePath());
    }
    return true;
}

bool RecordFileImporter::processDataFolder(const QString& dataFolder)
{
    const QString folder = dataFolder + '/' + kRecordFolder;
    if (!QFileInfo(dataFolder).isDir() || !QFileInfo(folder).isDir())
        return false;
    const QString mappingFile = folder + '/' + kMapping;
    QVariantMap mapping = readMap(mappingFile);

    m_index.begin();
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo file = entries.nextFileInfo();
        if (!isRecordFile(file))
            continue;
        const QString path = entries.filePath();
        const QDateTime modified = file.lastModified();
        if (mapping.value(path).toDateTime() == modified)
            continue;
        // One that couldn't be read is tried again next time.
        if (importFile(path))
            mapping[path] = modified;
    }
    m_index.commit();
    if (!CFileUtils::write(CPath(mappingFile), PropertyList::Write(mapping).toStdString()))
        throw std::runtime_error("The list of indexed files " + mappingFile.toStdString() +
                                 " could not be written.");
    return true;
}

bool RecordFileImporter::importFile(const QString& file)
{
    QString failure;
    const std::optional<QVariantMap> metadata = metadataOf(file, failure);
    if (metadata)
        m_index.store(file, *metadata);
    ++(metadata ? m_indexed : m_failed);
    if (m_report)
        m_report(file, failure);
    return metadata.has_value();
}

std::optional<QVariantMap> RecordFileImporter::metadataOf(const QString& file, QString& failure) const
{
    QVariantMap carried = readMap(file);
    if (!carried.isEmpty())
        return carried;
    return askApplication(file, failure);
}

std::optional<QVariantMap> RecordFileImporter::askApplication(const QString& file, QString& failure) const
{
    const auto quillmark = EventEndpoint::shared().connectTo(kDesktopProgram);
    if (!quillmark) {
        failure = "Quillmark is not running, and the file holds only the record's number.";
        return std::nullopt;
    }
    EventValue parameters;
    parameters.set(Index::kFile, file.toStdString());
    const EventReply reply =
        quillmark->call({Index::kMetadataEventClass, Index::kMetadataRequest, parameters});
    if (!reply.ok()) {
        failure = QString::fromStdString(reply.message);
        return std::nullopt;
    }
    if (const auto* error = reply.value[Index::kErrorNumber].get<std::int64_t>()) {
        failure = QString("Quillmark can't answer now (%1); a dialog may be waiting.").arg(*error);
        return std::nullopt;
    }
    const QString answer = QString::fromStdString(reply.value[Index::kFile].valueOr(std::string()));
    if (!isOurTemporaryFile(answer)) {
        failure = "Quillmark's answer names no file of its own.";
        return std::nullopt;
    }
    const QVariantMap metadata = readMap(answer);
    QFile::remove(answer);
    if (metadata.isEmpty()) {
        failure = "Quillmark's answer could not be read.";
        return std::nullopt;
    }
    return metadata;
}
