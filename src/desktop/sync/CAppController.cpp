/*
 * Lists the libraries that others share with the account and turns a chosen one into a local copy
 * that opens in a window like any other. m_libraries is the shared state: the transfer details
 * hold its address, a listing clears it and runs with those details, and the calls after it read
 * the result. A copy's path is derived from the library's id alone, so mayOpen can get the id back
 * from the path. openSharedLibrary writes the id, owner and permission into the copy before a
 * window opens it.
 */
#include "desktop/sync/CAppController.h"

#include "desktop/files/LibraryConversion.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/sync/SharedLibraryDialogController.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "web/sync/SyncFailures.h"
#include "widgets/progress/ProgressCallback.h"

#include <QUrl>

using OVServices::DatabaseProperty;

namespace {

// Longer names than this are refused by some file systems.
constexpr int kLongestName = 200;

// A stored id stays; it is written only when there is none or it can't be read. A failed write
// leaves through FailOnError, so the caller runs this inside RunReportingFailures.
void SetProperties(OVServices::IDatabase& database, const QMWebSync::SharedItem& item)
{
    const auto extension = GetDatabaseExtension();
    std::string id;
    if (extension->GetDatabaseProperty(database, DatabaseProperty::SharedLibraryId, id) != Status::Ok ||
        id.empty())
        FailOnError(extension->SetDatabaseProperty(database, DatabaseProperty::SharedLibraryId,
                                                   Common::ToUTF8(item.id)));
    // Owner and permission are written each time, so that what the owner has changed since reaches
    // an existing copy.
    FailOnError(extension->SetDatabaseProperty(database, DatabaseProperty::SharedLibraryOwner,
                                               Common::ToUTF8(item.owner)));
    FailOnError(extension->SetDatabaseProperty(database, DatabaseProperty::SharedLibraryReadOnly,
                                               item.readOnly ? "1" : "0"));
}

// The copy as it is, converted when an earlier release wrote it, or new. Null when its folder can't be made,
// the user having been told.
CBasePtr<OVServices::IDatabase> OpenCopy(const CPath& path)
{
    CBasePtr<OVServices::IDatabase> database;
    if (path.exists()) {
        // A copy that can't be converted is tried as it is, which tells why it doesn't open.
        if (LibraryConversion::needsConversion(path))
            (void)LibraryConversion::convertInPlace(path);
        const auto progress = Quillmark::CreateProgressCallback();
        FailOnError(GetDatabaseService()->OpenDatabase(path.utf8(), {}, progress.get(), database));
    } else {
        // Each copy has a folder of its own, which isn't there yet the first time, so it is made
        // before the database.
        if (const CPath folder = path.get_item(CPath::item_parent); !CDir::create(folder)) {
            ReportCreateFailure(folder);
            return nullptr;
        }
        FailOnError(GetDatabaseService()->CreateDatabase(path.utf8(), database));
    }
    return database;
}

} // namespace

// The details get the map's address, not a copy of it. The map must therefore stay in place as
// long as they are used, and is cleared rather than replaced.
CAppController::CAppController() : m_details(Quillmark::SyncHelper::init_settings())
{
    m_details->SetInfo(Transfer::kSharedLibraryMap, &m_libraries);
}

// The id "a.b/c" gives the folder "a%2Eb%2Fc" with the file "a%2Eb%2Fc.qmtl" in it. With the dot
// encoded, an id such as ".." can't lead to another folder.
CPath CAppController::LibraryPath(const std::wstring& id)
{
    // Letters, digits, "-" and "_" stay; everything else, the dot too, is written as its code.
    const QString name = QString::fromLatin1(
        QUrl::toPercentEncoding(QString::fromStdWString(id), {}, QByteArrayLiteral(".~")));
    // The length counts after encoding, where one byte may take three characters: 67 slashes make
    // 201 and are refused.
    if (name.isEmpty() || name.size() > kLongestName)
        return {};
    const std::wstring folder = name.toStdWString();
    return CPath(Platform::Folders::applicationData()) / L"Quillmark" / L"Libraries" / folder.c_str() /
           (folder + L".qmtl").c_str();
}

std::optional<bool> CAppController::mayOpen(const CPath& copy)
{
    // Asked first, because listing without an account would ask the user for one.
    if (!Quillmark::SyncHelper::is_configured())
        return std::nullopt;
    m_libraries.clear();
    try {
        if (!Quillmark::SyncHelper::list_shared_libraries(m_details, nullptr))
            return std::nullopt;
    } catch (int) {
        // The status isn't told here, unlike in listSharedLibraries: the caller learns only that
        // there is no answer.
        return std::nullopt;
    }
    // The copy is named by its library's id (LibraryPath).
    const QByteArray name = QString::fromStdWString(copy.stem()).toUtf8();
    // Undoes LibraryPath: "a%2Eb.qmtl" has the stem "a%2Eb", which decodes to the id "a.b". The
    // only dot in the name is the extension's, so the stem is the whole id.
    return m_libraries.contains(QUrl::fromPercentEncoding(name).toStdWString());
}

void CAppController::openSharedLibraryCommand(QWidget* parent)
{
    if (!listSharedLibraries(true, parent))
        return;
    std::vector<QMWebSync::SharedItem> libraries;
    for (const auto& [id, library] : m_libraries)
        libraries.push_back(library);
    if (const auto chosen = SharedLibraryDialogController(std::move(libraries), parent).showDialog())
        (void)openSharedLibrary(*chosen);
}

// False covers a listing that didn't complete, one that failed and one that found nothing; only
// the last two are told, and only with showErrors.
bool CAppController::listSharedLibraries(bool showErrors, QWidget* parent)
{
    m_libraries.clear();
    try {
        if (!Quillmark::SyncHelper::list_shared_libraries(m_details, parent))
            return false;
    } catch (int status) {
        if (showErrors)
            displayError(status);
        return false;
    }
    if (m_libraries.empty() && showErrors)
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("IDS_SHARED_LIBRARY_NONE"),
                      .parent = parent});
    return !m_libraries.empty();
}

// A library already open is updated through its window's own database. Otherwise the copy is
// opened here just to write its properties, and closed again before openLibrary opens it for the
// window.
bool CAppController::openSharedLibrary(const QMWebSync::SharedItem& item)
{
    const CPath path = LibraryPath(item.id);
    if (path.empty()) {
        PresentError(wLocalString("IDS_SHARED_LIBRARY_BAD_ID", item.id));
        return false;
    }
    QMDocumentController& documents = QMDocumentController::shared();
    bool ready = false;
    RunReportingFailures([&] {
        if (ILibraryWindow* open = documents.documentForFileName(path)) {
            // Read before the properties are written, as they may change the answer; the window is
            // told only of a real change.
            const bool wasReadOnly = open->IsReadOnly();
            SetProperties(*open->getUserDatabase(), item);
            if (open->IsReadOnly() != wasReadOnly)
                open->messages().Send(LibraryReadOnlyChanged{});
        } else {
            const CBasePtr<OVServices::IDatabase> database = OpenCopy(path);
            if (!database)
                return;
            SetProperties(*database, item);
            FailOnError(database->Close());
        }
        // Reached only when each step before it succeeded. A failure, or the return for a missing
        // database, leaves it false, and no window is opened.
        ready = true;
    });
    return ready && documents.openLibrary(path) != nullptr;
}

void CAppController::displayError(int code)
{
    if (code == QMWebSync::kCancelledSync)
        return;
    // The message that the transfer left in the details comes first; the general text with the
    // code stands in when there is none.
    std::wstring text;
    m_details->GetInfo(Transfer::kMessage, text);
    if (text.empty())
        text = wLocalString("IDS_SYNC_ERROR", code);
    PresentError(text);
}
