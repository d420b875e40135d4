/*
 * Holds the engine's request object in one global pointer and fetches services from it by id. The
 * accessors name an id and an interface and leave the rest to lookUp, which answers null while no
 * request is set; GetTermLists goes a step further and asks the service it finds for the lists of
 * one database. Nothing is cached here, so each call asks the request object anew. SetRequest must
 * therefore come before the first call that expects a service.
 */
#include "gateway/Accessors.h"

#include "foundation/failure/StatusError.h"
#include "services/IAutoCompleteParser.h"
#include "services/IConnectionService.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseScrap.h"
#include "services/IDatabaseService.h"
#include "services/IFilterService.h"
#include "services/IFormatRecordListService.h"
#include "services/IFormatService.h"
#include "services/IGroupStamps.h"
#include "services/IGroupsExtension.h"
#include "services/IIdleService.h"
#include "services/IImportService.h"
#include "services/IManuscriptScanService.h"
#include "services/INotifyChanged.h"
#include "services/IPdfFileService.h"
#include "services/IPrefsService.h"
#include "services/IProgress.h"
#include "services/IRecordListExtension.h"
#include "services/IRecordParser.h"
#include "services/IRefTypeService.h"
#include "services/IRegisterService.h"
#include "services/IRemoteDatabase.h"
#include "services/IRequest.h"
#include "services/ISyncService.h"
#include "services/ITermLists.h"
#include "services/ITransformService.h"
#include "services/IUIServiceExtension.h"
#include "services/IWordListService.h"

using namespace OVServices;
using namespace Quillmark;

namespace {

// Not owned and not guarded by a lock. BindEngine sets it, and sets it back to null when the start
// fails.
IRequest* gGetRequestPointer = nullptr;

// The cast is unchecked: nothing but the accessor's own line ties the id to the interface, so a
// wrong pair compiles and misbehaves at run time. It also needs the complete interface type, which
// is why the service headers are included above. The CBasePtr is built in the same expression as
// the call, before a temporary returned by the call could go away.
template <class Interface>
CBasePtr<Interface> lookUp(CoreServiceID id)
{
    return gGetRequestPointer ? static_cast<Interface*>(gGetRequestPointer->GetCoreService(id).get())
                              : CBasePtr<Interface>();
}

// The same for the ids of the second enum. The type of the id picks the overload, and with it
// GetService instead of GetCoreService.
template <class Interface>
CBasePtr<Interface> lookUp(ServiceID id)
{
    return gGetRequestPointer ? static_cast<Interface*>(gGetRequestPointer->GetService(id).get())
                              : CBasePtr<Interface>();
}

} // namespace

// Takes null as well, which makes the accessors answer null again.
void SetRequest(IRequest* request)
{
    gGetRequestPointer = request;
}

IRequest* GetRequest()
{
    return gGetRequestPointer;
}

CBasePtr<IDatabaseService> GetDatabaseService()
{
    return lookUp<IDatabaseService>(CoreServiceID::Database);
}

CBasePtr<IFormatService> GetFormatService()
{
    return lookUp<IFormatService>(CoreServiceID::Format);
}

// The result fits the progress argument of CZipWriter, which is null by default.
CBasePtr<IProgress> GetProgressService()
{
    return lookUp<IProgress>(CoreServiceID::Progress);
}

CBasePtr<IRecordParser> GetRecordParser()
{
    return lookUp<IRecordParser>(ServiceID::RecordParser);
}

CBasePtr<IRefTypeService> GetRefTypeService()
{
    return lookUp<IRefTypeService>(ServiceID::ReferenceTypes);
}

CBasePtr<IDatabaseExtension> GetDatabaseExtension()
{
    return lookUp<IDatabaseExtension>(ServiceID::DatabaseExtension);
}

CBasePtr<IIdleService> GetIdleService()
{
    return lookUp<IIdleService>(ServiceID::Idle);
}

CBasePtr<IUIServiceExtension> GetUIServiceExtension()
{
    return lookUp<IUIServiceExtension>(ServiceID::UIServiceExtension);
}

CBasePtr<IRecordListExtension> GetRecordListExtension()
{
    return lookUp<IRecordListExtension>(ServiceID::RecordListExtension);
}

CBasePtr<IFilterService> GetFilterService()
{
    return lookUp<IFilterService>(ServiceID::Filters);
}

CBasePtr<IConnectionService> GetConnectionService()
{
    return lookUp<IConnectionService>(ServiceID::Connections);
}

// A core service, unlike the import extension below, which has its id in the other enum.
CBasePtr<IImportService> GetImportService()
{
    return lookUp<IImportService>(CoreServiceID::Import);
}

CBasePtr<IImportExtension> GetImportExtension()
{
    return lookUp<IImportExtension>(ServiceID::ImportExtension);
}

CBasePtr<ITransformService> GetTransformService()
{
    return lookUp<ITransformService>(ServiceID::Transform);
}

CBasePtr<IFormatRecordListService> GetFormatRecordListService()
{
    return lookUp<IFormatRecordListService>(ServiceID::FormatRecordList);
}

CBasePtr<IPrefsService> GetPrefsService()
{
    return lookUp<IPrefsService>(ServiceID::Preferences);
}

// BindEngine calls this after SetRequest but before the engine's Init, so it has to answer before
// the engine has started.
CBasePtr<IRegisterService> GetRegisterService()
{
    return lookUp<IRegisterService>(ServiceID::Registry);
}

CBasePtr<IGroupStamps> GetGroupStamps()
{
    return lookUp<IGroupStamps>(ServiceID::GroupStamps);
}

CBasePtr<IGroupsExtension> GetGroupsExtension()
{
    return lookUp<IGroupsExtension>(ServiceID::GroupsExtension);
}

CBasePtr<IWordListService> GetWordListService()
{
    return lookUp<IWordListService>(ServiceID::WordLists);
}

CBasePtr<IDatabaseScrap> GetDatabaseScrap()
{
    return lookUp<IDatabaseScrap>(ServiceID::DatabaseScrap);
}

CBasePtr<ISyncService> GetSyncService()
{
    return lookUp<ISyncService>(ServiceID::Sync);
}

// Looked up like the services above; nothing is created on this side. Whether two calls give two
// objects is decided behind GetService.
CBasePtr<IRemoteDatabase> CreateRemoteDatabase()
{
    return lookUp<IRemoteDatabase>(ServiceID::RemoteDatabase);
}

CBasePtr<INotifyChangedRecord> GetNotifyChangedRecordService()
{
    return lookUp<INotifyChangedRecord>(ServiceID::ChangedRecordNotification);
}

CBasePtr<INotifyChangedStyles> GetNotifyChangedStylesService()
{
    return lookUp<INotifyChangedStyles>(ServiceID::ChangedStylesNotification);
}

// IParsePDFTaskImp takes the plain pointer out of this result and lets the reference go.
CBasePtr<IPdfFileService> GetPdfFileService()
{
    return lookUp<IPdfFileService>(ServiceID::PdfFile);
}

// As with CreateRemoteDatabase, the request object decides whether this is a new object.
CBasePtr<IAutoCompleteParser> CreateAutoCompleteParser()
{
    return lookUp<IAutoCompleteParser>(ServiceID::AutoComplete);
}

CBasePtr<ITermLists> GetTermLists(IDatabase* database)
{
    const auto service = lookUp<ITermListService>(ServiceID::TermLists);
    CBasePtr<ITermLists> lists;
    // A null database or a missing service counts as Status::Failed, and the test comes first, so
    // neither is dereferenced. A failure of the service itself takes the same way out through
    // ThrowOnError.
    ThrowOnError(database && service ? service->GetTermLists(*database, lists) : Status::Failed);
    return lists;
}

CBasePtr<IManuscriptScanService> GetManuscriptScanService()
{
    return lookUp<IManuscriptScanService>(ServiceID::ManuscriptScan);
}
