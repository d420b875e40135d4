/*
 * Ties the open libraries to the desktop's search. attach gives a writable library a RecordFiles
 * when the setting and the marks on its data folder call for one, and an index run is requested
 * whenever that object has written what was due. A metadata request and the opening of a record
 * file share one path: the file's data folder leads to the library, the file's number to the
 * record. m_openingHidden links the two halves, as a library opened for a request must not put a
 * question to the user.
 */
#include "desktop/index/IndexFeature.h"

#include "desktop/index/RecordFiles.h"
#include "desktop/index/RecordMetadata.h"
#include "desktop/index/SpotlightFolder.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/TypedPreferences.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/IndexEvents.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandRouter.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Platform;

namespace {

// How opening a library treats its record files.
enum class Support { Always = 0, Never = 1, Ask = 2 };
constinit Common::CPrefString strSupportSpotlightPref{"SupportSpotlightPref", L""};

// Never and numbers outside the enumeration come back as nothing, so that a caller only has to
// tell Always from Ask: "2" gives Ask, "1" and "7" give nothing.
std::optional<Support> supportSetting()
{
    const QString text = strSupportSpotlightPref.qstring();
    // Tested before the conversion, which would turn empty text into 0, and so into Always.
    if (text.isEmpty())
        return std::nullopt;
    const int value = text.toInt(); // What is no number counts as 0.
    if (value == int(Support::Always) || value == int(Support::Ask))
        return Support(value);
    return std::nullopt;
}

bool agrees(const char* question)
{
    const AlertAnswer answer = PresentAlert({.kind = Alert::Kind::Information,
                                             .text = wLocalString(question),
                                             .buttons = {wLocalString("Yes"), wLocalString("Not Now")},
                                             .title = wLocalString("Enable Spotlight Support")});
    // Yes is the first button, hence 0; an answer marked unattended counts as a no.
    return answer.button == 0 && !answer.unattended;
}

bool canTakeRequests()
{
    return !QApplication::activeModalWidget() && !CommandRouter::shared().isHeldBack();
}

// Gives back no empty id: a number of 0, a failed lookup and an id that tests false all throw,
// which both callers catch. The database isn't asked about 0.
RecordId recordOfFile(const ILibraryWindow& library, const CPath& file)
{
    RecordId id;
    const int number = RecordNumberOfFile(file);
    if (number == 0 || library.getUserDatabase()->GetRecordID(number, id) != Status::Ok || !id)
        throw std::runtime_error(qLocalString("IDS_INDEX_NO_RECORD", number).toStdString());
    return id;
}

// In a file of its own in the private temporary folder, which the asker deletes once read.
std::string writeMetadata(const std::string& bytes)
{
    QTemporaryFile file(Folders::temporary() + "/metadata-XXXXXX.plist");
    // Otherwise the file would go with `file` at the end of this function, before the asker has
    // its path.
    file.setAutoRemove(false);
    // A short write counts as a failure, and the flush brings out an error that buffered bytes
    // would still hide.
    if (!file.open() || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.flush()) {
        file.remove();
        throw std::runtime_error("The record's metadata could not be written.");
    }
    return file.fileName().toStdString();
}

} // namespace

IndexFeature::IndexFeature() = default;

IndexFeature::~IndexFeature()
{
    // The handler captures this object, so it must not outlive it.
    EventEndpoint::shared().removeHandler(Index::kMetadataEventClass, Index::kMetadataRequest);
}

void IndexFeature::initialize()
{
    QMDocumentController::shared().setOpener(FileKind::IndexedRecord,
                                             [this](const CPath& file) { return openRecordFile(file); });
    EventEndpoint::shared().setHandler(
        Index::kMetadataEventClass, Index::kMetadataRequest,
        [this](const Event& event, EventConnection&) -> EventReply {
            EventReply reply;
            if (!canTakeRequests()) {
                // Being busy is an ordinary reply with an error number, which the asker can tell
                // from the failures below.
                reply.value.set(Index::kErrorNumber, Index::kBusy);
                return reply;
            }
            std::string path = event.parameters[Index::kFile].valueOr(std::string());
            // A path may come with its terminating NUL, which would otherwise be part of the
            // file's name.
            if (path.ends_with('\0'))
                path.pop_back();
            // Taken before the first step that can fail, so that only this request's failures are
            // cleared.
            const auto mark = FailureReporter::shared().mark();
            try {
                const ILibraryWindow* library = documentForSpotlightFile(path, true);
                if (!library)
                    return EventReply::failure(qLocalString("IDS_INDEX_NO_LIBRARY", path).toStdString());
                QMRecord record;
                LoadXML(recordOfFile(*library, path), record);
                // The reply carries the path of the temporary file under the key that the request
                // used for the record file, not the metadata itself.
                reply.value.set(Index::kFile, writeMetadata(RecordFileOf(record)));
                return reply;
            } catch (const std::exception& failure) {
                FailureReporter::shared().clearErrorsSince(mark); // The asker is told; the user isn't.
                return EventReply::failure(failure.what());
            }
        });
}

void IndexFeature::attach(ILibraryWindow& library)
{
    if (library.IsReadOnly())
        return;
    const CBasePtr<OVServices::IDatabase> database = library.getUserDatabase();
    const CPath dataFolder = database->GetDataFolder();
    // A change stored after the files were last all written, and a kill before its file was: they are all
    // written again, as after a close that left some old.
    if (DatabaseHasSpotlightSupport(dataFolder) &&
        !DatabaseHasSpotlightSupportAt(dataFolder, database->GetChangeCount()))
        setShouldUpdateFullInfoSpotlight(dataFolder, false);
    bool buildAll = false;
    // Comes after the mark may have been dropped above, as it looks at that mark again: files
    // marked at count 40 in a library now at 42 are to be built anew.
    if (!keepsRecordFiles(dataFolder, buildAll, !m_openingHidden))
        return;
    // The library is the parent and so deletes it. The callback runs long after attach has
    // returned, hence its own copy of the folder.
    auto* files = new RecordFiles(
        database, database->GetPath(), [this, dataFolder] { m_indexRuns.request(dataFolder.qstring()); },
        &library);
    if (buildAll)
        files->buildAll();
}

// buildAll is left untouched on some paths, so the caller has to start it at false.
bool IndexFeature::keepsRecordFiles(const CPath& dataFolder, bool& buildAll, bool mayAsk) const
{
    const std::optional<Support> setting = supportSetting();
    if (!setting)
        return false;
    const bool hadSupport = DatabaseHasSpotlightSupport(dataFolder);
    if (*setting == Support::Always) {
        setShouldUpdateSpotlightSupport(dataFolder, true);
        buildAll = !hadSupport;
        return true;
    }
    // A close that left some files old took away only the mark that they carry the metadata: what the user
    // answered stands, and the files are all written again unasked.
    if (!IsMarkedForSpotlightSupport(dataFolder)) {
        // Nothing is stored, so the question is still open when the library is next attached with
        // leave to ask.
        if (!mayAsk)
            return false;
        const bool yes = agrees("Would you like to enable Spotlight Support");
        setShouldUpdateSpotlightSupport(dataFolder, yes);
        // One answer settles both marks, so that a yes here isn't followed by the update question
        // below.
        setShouldUpdateSpotlightSupportX(dataFolder, yes);
        buildAll = yes && !hadSupport;
        return yes;
    }
    if (!IsMarkedForSpotlightSupportX(dataFolder)) {
        if (!mayAsk)
            return true;
        // The answer decides only whether all files are rewritten now; they are kept current
        // either way.
        const bool yes = agrees("Would you like to update Spotlight information");
        setShouldUpdateSpotlightSupportX(dataFolder, yes);
        buildAll = yes;
        return true;
    }
    buildAll = !hadSupport;
    return true;
}

ILibraryWindow* IndexFeature::documentForSpotlightFile(const CPath& file, bool hidden)
{
    const QString dataFolder = DataFolderOfFile(file).qstring();
    QMDocumentController& documents = QMDocumentController::shared();
    for (ILibraryWindow* library : documents.libraryDocuments()) {
        // Compared as file locations, not as text, so that two spellings of one folder can match.
        if (QFileInfo(QString::fromStdString(library->getUserDatabase()->GetDataFolder())) !=
            QFileInfo(dataFolder))
            continue;
        // One that a request opened without a window shows now, as it would had it been closed.
        return hidden ? library : documents.openLibrary(documents.pathOf(*library));
    }
    // The reverse of how RecordFiles::fileOf names the folder: "Papers.Data" gives "Papers.qmk"
    // beside it, and "My.Papers.Data" gives "My.Papers.qmk", as only the last suffix is dropped.
    const QFileInfo folder(dataFolder);
    const CPath path = folder.absolutePath() + '/' + folder.completeBaseName() + ".qmk";
    if (!path.exists())
        return nullptr;
    if (!hidden)
        return documents.openLibrary(path);
    // Read by attach when it runs within the opening, which then asks nothing.
    m_openingHidden = true;
    ILibraryWindow* library = documents.openHiddenLibrary(path);
    m_openingHidden = false;
    return library;
}

// Its reference window, in front of its library. One that can't be found opens nothing, without a word.
ILibraryWindow* IndexFeature::openRecordFile(const CPath& file)
{
    const auto mark = FailureReporter::shared().mark();
    try {
        ILibraryWindow* library = documentForSpotlightFile(file, false);
        if (!library)
            return nullptr;
        const RecordId id = recordOfFile(*library, file);
        // The span over the one id makes a list of a single record.
        library->editReferences(GetDatabaseService()->CreateRecordList(std::span(&id, 1)));
        return library;
    } catch (const std::exception&) {
        FailureReporter::shared().clearErrorsSince(mark);
        return nullptr;
    }
}
