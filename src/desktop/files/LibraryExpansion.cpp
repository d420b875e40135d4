#include "desktop/files/CompressedLibrary.h"
#include "desktop/files/LibraryConversion.h"
#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/documents/FileMoves.h"
#include "desktop/shell/documents/NewLibraryPanel.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/CZipReader.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "widgets/progress/ProgressCallback.h"

#include <QLocale>
#include <QScopeGuard>
#include <QStorageInfo>

namespace {

// How many times the archive's size must be free where it is expanded.
constexpr int kRoomFactor = 10;
// No file that a library holds, a PDF or a text, compresses to a hundredth of what it holds once it is
// larger than a few megabytes: an entry that does is made to fill the disk.
constexpr std::uint64_t kMostCompression = 100;
constexpr std::uint64_t kCompressibleEntry = std::uint64_t(64) << 20;

void PromptInvalidArchive(const CPath& archive)
{
    PresentError(
        wLocalString("Quillmark cannot open this file.  The file is not a valid compressed library.\r(%@)",
                     archive.wide()));
}

CPath PromptExpandedLibrary(const CPath& archive)
{
    return NewLibraryPanel::runPicker(wLocalString("Expand Compressed Library"),
                                      archive.get_item(CPath::item_parent), archive.stem() + L".qmk");
}

QString inWords(std::uint64_t bytes)
{
    return QLocale().formattedDataSize(static_cast<qint64>(std::min<std::uint64_t>(bytes, INT64_MAX)), 1,
                                       QLocale::DataSizeSIFormat);
}

// An archive whose entry expands as no file of a library would.
bool RefuseExpandingEntry(const CZipReader& reader, const CPath& archive)
{
    const auto entry = reader.EntryExpandingBeyond(kMostCompression, kCompressibleEntry);
    if (entry)
        PresentError(wLocalString("IDS_EXPANSION_REFUSED_ENTRY", archive.copy_unicode_item(CPath::item_name),
                                  Common::UTF8ToWide(*entry), countText(kMostCompression)));
    return entry.has_value();
}

// Tells the user when the library can't go there. What the entries say they hold is weighed before anything
// is written, as a small archive may claim far more than the disk holds.
bool PreFlightExpandedLibrary(const CZipReader& reader, const CPath& archive, const CPath& library)
{
    const QString folder = library.get_item(CPath::item_parent).qstring();
    if (!QFileInfo(folder).isWritable()) {
        ReportCreateFailure(library);
        return false;
    }
    const std::uint64_t needed =
        std::max<std::uint64_t>(reader.ExpandedSize(), kRoomFactor * CFileUtils::size(archive).value_or(0));
    const auto available =
        static_cast<std::uint64_t>(std::max<qint64>(0, QStorageInfo(folder).bytesAvailable()));
    if (available > needed)
        return true;
    PresentError(wLocalString("IDS_EXPANSION_NEEDS_ROOM", archive.copy_unicode_item(CPath::item_name),
                              inWords(needed).toStdWString(), inWords(available).toStdWString()));
    return false;
}

bool mayReplace(const CPath& library)
{
    const Alert question{
        .text = wLocalString("%@ already exists.\rDo you want to replace it?",
                             library.copy_unicode_item(CPath::item_name)) +
                L"\n\n" +
                wLocalString("A file or folder with the same name already exists in %@. Replacing it will "
                             "overwrite its current contents.",
                             library.get_item(CPath::item_parent).copy_unicode_item(CPath::item_name)),
        .buttons = {wLocalString("No"), wLocalString("Yes")}};
    if (PresentAlert(question).button != 1)
        return false;
    if (!IsLibraryInUse(library))
        return true;
    PresentError(wLocalString("IDS_LIBRARY_IN_USE", library.copy_unicode_item(CPath::item_name)));
    return false;
}

// The panel makes the folder of a package at once.
void removeUnusedPackage(const CPath& library)
{
    if (const CPath folder = library.get_item(CPath::item_parent);
        KindOfFile(folder) == FileKind::LibraryPackage)
        QDir().rmdir(folder.qstring());
}

CPath chooseLibraryPath(const CZipReader& reader, const CPath& archive)
{
    CPath library = archive.get_item(CPath::item_parent) / (archive.stem() + L".qmk");
    // The user chooses a shorter name where the archive's leaves the library's log none.
    if (!NewLibraryPanel::hasRoomFor(library) ||
        ((library.exists() || DataFolderOf(library).exists()) && !mayReplace(library)))
        library = PromptExpandedLibrary(archive);
    while (!library.empty() && !PreFlightExpandedLibrary(reader, archive, library)) {
        removeUnusedPackage(library);
        library = PromptExpandedLibrary(archive);
    }
    return library;
}

bool expand(CZipReader& reader, const CPath& archive, const CPath& library)
{
    StagingFolder staging(library);
    const CPath expanded = staging.library(L"expanded");
    if (!staging.isValid() || !CFileUtils::write(expanded, {})) {
        ReportCreateFailure(library);
        return false;
    }
    // Else a link of the archive leads out of the library's folder, or nowhere.
    if (!reader.Unzip(DataFolderOf(expanded), CZipReader::Placement::Fresh)) {
        if (!reader.WasCancelled())
            PromptInvalidArchive(archive);
        return false;
    }

    using Format = Quillmark::IDatabaseExtension::LibraryFormat;
    Format format = Format::Unknown;
    const auto extension = GetDatabaseExtension();
    if (extension->FinishExpandedLibrary(expanded.utf8(), nullptr) != Status::Ok ||
        extension->GetLibraryFormat(expanded.utf8(), format) != Status::Ok || format == Format::Unknown) {
        PromptInvalidArchive(archive);
        return false;
    }
    if (!LibraryConversion::convertInPlace(expanded))
        return false;
    const bool installed = staging.install(expanded);
    if (!installed)
        ReportCreateFailure(library);
    return installed;
}

} // namespace

CPath ExpandCompressedLibrary(const CPath& archive)
{
    CZipReader reader(Quillmark::CreateProgressCallback());
    if (!reader.Open(archive) || !reader.StaysInsideDestination()) {
        PromptInvalidArchive(archive);
        return {};
    }
    if (RefuseExpandingEntry(reader, archive))
        return {};
    const CPath library = chooseLibraryPath(reader, archive);
    const auto tidy = qScopeGuard([&] { removeUnusedPackage(library); });
    return !library.empty() && expand(reader, archive, library) ? library : CPath();
}
