/*
 * Declares the program's access to the engine: one request object, set from outside, and functions
 * that fetch its services as counted pointers. The interfaces are only declared by name, so
 * including this header doesn't pull in theirs. Most callers have to test the result for null;
 * GetTermLists throws instead.
 */
#pragma once

#include "services/IBase.h"

namespace OVServices {
class IDatabase;
class IDatabaseService;
class IFormatRecordListService;
class IFormatService;
class IIdleService;
class IProgress;
class IRecordListExtension;
class IRegisterService;
class IRequest;
} // namespace OVServices

namespace Quillmark {
class IAutoCompleteParser;
class IConnectionService;
class IDatabaseExtension;
class IDatabaseScrap;
class IFilterService;
class IGroupStamps;
class IGroupsExtension;
class IImportExtension;
class IImportService;
class INotifyChangedRecord;
class INotifyChangedStyles;
class IPdfFileService;
class ISyncService;
class IManuscriptScanService;
class IPrefsService;
class IRecordParser;
class IRefTypeService;
class IRemoteDatabase;
class ITermLists;
class ITransformService;
class IUIServiceExtension;
class IWordListService;
} // namespace Quillmark

// Set once, when the engine has been loaded.
void SetRequest(OVServices::IRequest* request);
// Null before BindEngine has set it and again after a failed start. BindEngine also reads it to
// tell whether the engine is already bound. The caller doesn't own the result.
OVServices::IRequest* GetRequest();

// The engine's services by name; null until the engine is bound. Include the header of each that you use.
CBasePtr<OVServices::IDatabaseService> GetDatabaseService();
CBasePtr<OVServices::IFormatService> GetFormatService();
CBasePtr<OVServices::IProgress> GetProgressService();
// LoadXMLIfThere and StoreXML use the parser at once, so they need a bound engine.
CBasePtr<Quillmark::IRecordParser> GetRecordParser();
// The functions of FieldNames.cpp take null for an unknown list or type and answer with empty
// names or Generic.
CBasePtr<Quillmark::IRefTypeService> GetRefTypeService();
CBasePtr<Quillmark::IDatabaseExtension> GetDatabaseExtension();
CBasePtr<OVServices::IIdleService> GetIdleService();
CBasePtr<Quillmark::IUIServiceExtension> GetUIServiceExtension();
CBasePtr<OVServices::IRecordListExtension> GetRecordListExtension();
CBasePtr<Quillmark::IFilterService> GetFilterService();
CBasePtr<Quillmark::IConnectionService> GetConnectionService();
CBasePtr<Quillmark::IImportService> GetImportService();
CBasePtr<Quillmark::IImportExtension> GetImportExtension();
// FirstAuthor gives an empty string when this is null.
CBasePtr<Quillmark::ITransformService> GetTransformService();
CBasePtr<OVServices::IFormatRecordListService> GetFormatRecordListService();
CBasePtr<Quillmark::IPrefsService> GetPrefsService();
// Available to the registerServices callback of BindEngine, which runs once the request is set.
CBasePtr<OVServices::IRegisterService> GetRegisterService();
CBasePtr<Quillmark::IGroupStamps> GetGroupStamps();
CBasePtr<Quillmark::IGroupsExtension> GetGroupsExtension();
CBasePtr<Quillmark::IWordListService> GetWordListService();
CBasePtr<Quillmark::IDatabaseScrap> GetDatabaseScrap();
CBasePtr<Quillmark::ISyncService> GetSyncService();
CBasePtr<Quillmark::IRemoteDatabase> CreateRemoteDatabase();
CBasePtr<Quillmark::INotifyChangedRecord> GetNotifyChangedRecordService();
CBasePtr<Quillmark::INotifyChangedStyles> GetNotifyChangedStylesService();
CBasePtr<Quillmark::IPdfFileService> GetPdfFileService();
CBasePtr<Quillmark::IAutoCompleteParser> CreateAutoCompleteParser();

// Never null: a failure is thrown as a StatusError, not yet reported.
CBasePtr<Quillmark::ITermLists> GetTermLists(OVServices::IDatabase* database);
// Unlike GetTermLists, this doesn't throw: it is null until the engine is bound.
CBasePtr<Quillmark::IManuscriptScanService> GetManuscriptScanService();
