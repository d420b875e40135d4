/*
 * Converts libraries of the older format, either to a place that the user picks or over the old
 * file. convertOnOpening asks first, then hands a package to convertPackage and anything else to
 * convertLibrary; an empty path from it leaves the caller nothing to open. The engine writes each
 * converted library to a staged path, and only a finished one is put in its place. convertInPlace
 * does this for a single library, and convertPackageContents calls it for those inside a package.
 */
#include "desktop/files/LibraryConversion.h"

#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/documents/NewLibraryPanel.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "widgets/progress/ProgressCallback.h"

#include <QScopeGuard>

namespace LibraryConversion {
namespace {

constexpr const char* kPanelTitle = "Save Converted Library as";

// The constant false lets callers write "succeeded || reportFailure()": the alert appears only on
// failure, and the expression is the result to return.
bool reportFailure()
{
    PresentError(wLocalString("IDS_FAIL_ON_OPEN_CONVERT"));
    return false;
}

bool convert(const CPath& library, const CPath& converted)
{
    // The temporary that CreateProgressCallback returns lives until the end of this statement, so
    // the pointer from get() holds for the whole call.
    const Status status = GetDatabaseExtension()->ConvertLibrary(library.utf8(), converted.utf8(),
                                                                 Quillmark::CreateProgressCallback().get());
    return status == Status::Ok || reportFailure();
}

CPath convertLibrary(const CPath& library)
{
    const CPath converted =
        NewLibraryPanel::runPicker(wLocalString(kPanelTitle), library.get_item(CPath::item_parent),
                                   library.stem() + wLocalString("-Converted.qmk"), library);
    return !converted.empty() && MakeLibraryInPlace(
                                     converted, [&](const CPath& staged) { return convert(library, staged); })
               ? converted
               : CPath();
}

bool convertPackageContents(const CPath& package)
{
    // Items of other kinds pass untouched. The search stops at the first library that fails; those
    // before it stay converted.
    return std::ranges::all_of(CDir(package), [](const CPath& item) {
        return KindOfFile(item) != FileKind::Library || convertInPlace(item);
    });
}

CPath convertPackage(const CPath& package)
{
    const auto chosen =
        PresentFilePanel({.kind = FilePanel::Kind::Save,
                          .title = wLocalString(kPanelTitle),
                          .folder = package.get_item(CPath::item_parent),
                          .name = package.stem() + wLocalString("-Converted.qmkp"),
                          .types = {{wLocalString("Quillmark Library Packages"), {L"qmkp"}}}});
    if (!chosen)
        return {};
    const CPath target = chosen.path();
    // Canonical paths are compared, so another spelling of the same folder counts as the same. The
    // package is then converted library by library where it lies, without the copy and the
    // replacement below.
    if (target.canonical() == package.canonical())
        return convertPackageContents(package) ? package : CPath();

    if (QMDocumentController::shared().documentForFileName(target)) {
        PresentError(wLocalString("IDS_LIBRARY_IN_USE", target.copy_unicode_item(CPath::item_name)));
        return {};
    }
    // Made whole beside the target and its libraries converted, before it takes the target's place in one
    // step: a program stopped on the way leaves the package that was there.
    const CPath staged = Orvane::CP::StagingPathBeside(target.native()).string();
    // Set before the copy starts, so that a half-made copy is removed too on an early return.
    const auto unstage = qScopeGuard([&] { CDir::remove(staged); });
    if (!CDir::copy(package, staged)) {
        reportFailure();
        return {};
    }
    if (!convertPackageContents(staged))
        return {};
    if (!CDir::replace(staged, target)) {
        reportFailure();
        return {};
    }
    return target;
}

} // namespace

bool needsConversion(const CPath& path)
{
    using Format = Quillmark::IDatabaseExtension::LibraryFormat;
    // A format that can't be read gives false, as a current one does: openConverting then opens
    // the path itself, and convertInPlace leaves the file alone.
    Format format = Format::Unknown;
    return GetDatabaseExtension()->GetLibraryFormat(LibraryFileOf(path).utf8(), format) == Status::Ok &&
           format == Format::Older;
}

CPath convertOnOpening(const CPath& path)
{
    const Alert question{.text = wLocalString("IDS_CONVERT_CLASSIC_DATABASE"),
                         .buttons = {wLocalString("Yes"), wLocalString("No")}};
    // Buttons count from 0 in the order given, so 0 is Yes and any other answer declines.
    if (PresentAlert(question).button != 0)
        return {};
    return KindOfFile(path) == FileKind::LibraryPackage ? convertPackage(path) : convertLibrary(path);
}

bool convertInPlace(const CPath& library)
{
    if (!needsConversion(library))
        return true;
    StagingFolder staging(library);
    if (!staging.isValid())
        return reportFailure();
    const CPath converted = staging.library(L"converted");
    // convert shows its own alert, so reportFailure follows only a failed install and the user is
    // told once.
    return convert(library, converted) && (staging.install(converted) || reportFailure());
}

} // namespace LibraryConversion
