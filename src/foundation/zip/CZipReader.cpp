#include "foundation/zip/CZipReader.h"

#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/CStringConverter.h"
#include "foundation/zip/ZipDevice.h"
#include "foundation/zip/ZipProgress.h"

#include <QBuffer>

#include <minizip/unzip.h>

namespace {

constexpr unsigned kBlockSize = 32 * 1024;
constexpr std::size_t kLongestName = 0xFFFF;
constexpr unsigned kDosCodePage = 437;
// An archive without entries starts with its end record, and minizip takes it for none.
constexpr char kEndRecord[] = "PK\5\6";

std::string nameInUtf8(std::string stored)
{
    if (Common::IsValidUTF8(stored))
        return stored;
    return Common::ToUTF8(CStringConverter(Orvane::CP::enc_code_page, kDosCodePage).decode_lossy(stored));
}

bool climbsOut(const std::string& name)
{
    return ('/' + name + '/').find("/../") != std::string::npos;
}

FileTime timeOf(const tm_unz& stored)
{
    const QDateTime local(QDate(stored.tm_year, stored.tm_mon + 1, stored.tm_mday),
                          QTime(stored.tm_hour, stored.tm_min, stored.tm_sec));
    return local.isValid() ? FileTime::clock::from_time_t(local.toSecsSinceEpoch()) : FileTime::clock::now();
}

void createFolder(const CPath& folder)
{
    if (!CDir::create(folder))
        throw ZipError(Common::LocalString("IDS_ZIP_CREATE_DIR_ERR") + folder.utf8() + "\".");
}

} // namespace

struct CZipReader::Entry {
    std::string name;
    std::uint64_t size;
    tm_unz time;
    unz64_file_pos position;
};

CZipReader::CZipReader(CBasePtr<OVServices::IProgress> progress) : m_progress(std::move(progress)) {}

CZipReader::~CZipReader()
{
    Close();
}

bool CZipReader::Open(const CPath& archive)
{
    Close();
    auto file = std::make_unique<QFile>(archive.qstring());
    if (!file->open(QIODevice::ReadOnly))
        throw ZipError::openingArchive(archive);
    m_archive = archive;
    return open(std::move(file));
}

bool CZipReader::OpenBytes(std::string_view bytes)
{
    Close();
    auto buffer = std::make_unique<QBuffer>();
    buffer->buffer() = QByteArrayView(bytes).toByteArray();
    buffer->open(QIODevice::ReadOnly);
    return open(std::move(buffer));
}

void CZipReader::Close()
{
    if (m_zip)
        unzClose(std::exchange(m_zip, nullptr));
    m_device.reset();
    m_entries.clear();
    m_archive = {};
}

bool CZipReader::open(std::unique_ptr<QIODevice> device)
{
    m_device = std::move(device);
    if (m_device->peek(std::strlen(kEndRecord)) == kEndRecord)
        return true;
    zlib_filefunc64_def functions = ZipFunctionsFor(*m_device);
    m_zip = unzOpen2_64("", &functions);
    if (m_zip && listEntries())
        return true;
    Close();
    return false;
}

bool CZipReader::listEntries()
{
    std::string name(kLongestName + 1, '\0');
    int step = unzGoToFirstFile(m_zip);
    for (; step == UNZ_OK; step = unzGoToNextFile(m_zip)) {
        unz_file_info64 info{};
        unz64_file_pos position{};
        if (unzGetCurrentFileInfo64(m_zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzGetFilePos64(m_zip, &position) != UNZ_OK)
            return false;
        m_entries.push_back({nameInUtf8(name.c_str()), info.uncompressed_size, info.tmu_date, position});
    }
    // Where the count is as high as its field can go, minizip walks on until it meets no further entry.
    unz_global_info64 archive{};
    return step == UNZ_END_OF_LIST_OF_FILE ||
           (unzGetGlobalInfo64(m_zip, &archive) == UNZ_OK && m_entries.size() >= archive.number_entry);
}

std::vector<std::string> CZipReader::EntryNames() const
{
    std::vector<std::string> names;
    for (const Entry& entry : m_entries)
        names.push_back(entry.name);
    return names;
}

std::optional<std::string> CZipReader::ReadEntry(std::string_view name)
{
    const auto entry = std::ranges::find(m_entries, name, &Entry::name);
    if (entry == m_entries.end())
        return std::nullopt;
    if (entry->size > kLargestEntryInMemory)
        FailZipError_(UNZ_PARAMERROR, m_archive);
    std::string bytes;
    read(*entry, [&](std::string_view block) {
        bytes += block;
        return true;
    });
    return bytes;
}

bool CZipReader::read(const Entry& entry, const std::function<bool(std::string_view)>& take)
{
    FailZipError_(unzGoToFilePos64(m_zip, &entry.position), m_archive);
    FailZipError_(unzOpenCurrentFile(m_zip), m_archive);
    std::string block(kBlockSize, '\0');
    std::uint64_t total = 0;
    while (const int count = unzReadCurrentFile(m_zip, block.data(), kBlockSize)) {
        FailZipError_(count, m_archive);
        total += count;
        if (!take(std::string_view(block).substr(0, count)))
            return false;
    }
    // Minizip compares the checksum only of an entry that was as long as it claimed.
    FailZipError_(total == entry.size ? unzCloseCurrentFile(m_zip) : UNZ_BADZIPFILE, m_archive);
    return true;
}

bool CZipReader::StaysInsideDestination() const
{
    return std::ranges::none_of(m_entries, climbsOut, &Entry::name);
}

bool CZipReader::Unzip(const CPath& destination)
{
    if (!m_device || !StaysInsideDestination())
        return false;
    double totalSize = 0;
    for (const Entry& entry : m_entries)
        totalSize += static_cast<double>(entry.size);

    ZipProgress progress(m_progress.get(), "IDS_BEGIN_PROGRESS_EXTRACTING", m_archive, totalSize);
    createFolder(destination);
    for (const Entry& entry : m_entries) {
        const CPath target = destination / entry.name;
        if (entry.name.ends_with('/'))
            createFolder(target);
        else if (!entry.name.empty() && !extract(entry, target, progress))
            return false;
    }
    if (!Orvane::CP::FlushFileSystem(destination.native()))
        FailZipError_(UNZ_ERRNO, m_archive);
    return true;
}

bool CZipReader::extract(const Entry& entry, const CPath& target, ZipProgress& progress)
{
    if (entry.size == 0 && target.is_directory())
        return true;
    createFolder(target.get_item(CPath::item_parent));
    CFileReplacement file(target, CFileReplacement::Flush::Later);
    if (!file.ok())
        throw ZipError::aboutFile("IDS_UNABLE_OPEN_FILE", target.native());
    const bool whole = read(
        entry, [&](std::string_view block) { return file.write(block) && progress.advance(block.size()); });
    if (!whole && file.ok())
        return false;
    if (!file.commit())
        throw ZipError::aboutFile("IDS_ERROR_WRITING_FILE", target.native());
    SetFileTime(target, timeOf(entry.time));
    return true;
}
