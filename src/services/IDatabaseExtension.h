#pragma once

#include "services/DatabaseProperty.h"
#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/IImageCollection.h"
#include "services/IPdfCollection.h"
#include "services/Status.h"

#include <string>
#include <string_view>

namespace Quillmark {

// What the application does with libraries beyond reading and writing records.
class IDatabaseExtension : public Orvane::IBase {
public:
    enum class LibraryFormat { Unknown = 0, Older = 1, Current = 7, Newer = 8 };

    struct CopyOptions {
        const OVServices::IRecordList* records =
            nullptr;           // Only these, and nothing from the Trash; null for all.
        bool withFiles = true; // Without them the two link fields are emptied.
    };

    // NoProperty when it was never set.
    virtual Status GetDatabaseProperty(OVServices::IDatabase& database, OVServices::DatabaseProperty property,
                                       std::string& value) = 0;
    virtual Status SetDatabaseProperty(OVServices::IDatabase& database, OVServices::DatabaseProperty property,
                                       std::string_view value) = 0;

    // All records of a library in that order, which becomes its DatabaseProperty::LibrarySort. Asking for the
    // same order again costs only the records that have changed, also in the next run.
    virtual Status SortLibrary(OVServices::IDatabase& database, std::string_view sortXml,
                               OVServices::IProgress* progress,
                               CBasePtr<OVServices::IRecordList>& sorted) = 0;

    virtual Status GetPdfCollection(OVServices::IDatabase& database, CBasePtr<IPdfCollection>& files) = 0;
    virtual Status GetImageCollection(OVServices::IDatabase& database,
                                      CBasePtr<IImageCollection>& figures) = 0;

    // These change the records of a list, which must be of one library, in one transaction.
    // Sets one field to a plain text; ReferenceType takes a type's number.
    virtual Status SetField(const OVServices::IRecordList& records, Field field, std::string_view text,
                            OVServices::IProgress* progress) = 0;
    // IPdfCollection::MakeRelative and RenameLinks for each record.
    virtual Status ConvertLinks(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                                LinkCounts& counts) = 0;
    virtual Status RenameAttachments(const OVServices::IRecordList& records, const RenameOptions& options,
                                     OVServices::IProgress* progress, LinkCounts& counts) = 0;
    // Makes each record's figure one of its file attachments.
    virtual Status ConvertFigures(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                                  LinkCounts& counts) = 0;

    // Those of the records whose figure or attached file is not on the disk.
    virtual Status FindMissingLinks(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                                    CBasePtr<OVServices::IRecordList>& missing) = 0;

    // Makes a library, not open, with the same id, record numbers and groups. Never overwrites. A partial
    // copy counts as never synced, so what it lacks is not deleted from the account.
    virtual Status CopyLibrary(OVServices::IDatabase& database, std::string_view newPath, CopyOptions options,
                               OVServices::IProgress* progress) = 0;

    // These take the path of a library that is not open.
    virtual Status GetLibraryFormat(std::string_view path, LibraryFormat& format) = 0;
    virtual Status ConvertLibrary(std::string_view path, std::string_view newPath,
                                  OVServices::IProgress* progress) = 0;
    // Completes an empty library file from the snapshot in its data folder.
    virtual Status FinishExpandedLibrary(std::string_view path, OVServices::IProgress* progress) = 0;
    // Saves every readable record in a new library and leaves the source alone.
    virtual Status RecoverLibrary(std::string_view path, std::string_view newPath,
                                  OVServices::IProgress* progress, int& recovered) = 0;
    virtual Status DeleteLibraryFiles(std::string_view path) = 0;
};

} // namespace Quillmark
