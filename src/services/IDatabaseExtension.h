#pragma once

#include "services/DatabaseProperty.h"
#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/IImageCollection.h"
#include "services/IPdfCollection.h"
#include "services/ReferenceTypeID.h"
#include "services/Status.h"
#include "services/StyledText.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // The same without holding up the caller, who is told on the main thread: at once where the library keeps
    // that order or can't be read on other threads now, else once its records, as they are now, have been
    // sorted on threads of the pool, with the changes made meanwhile in their places. Not told when the
    // library closes first; told Cancelled when a sort of it in another order takes the place of this one.
    // Yielding leaves the processor to the window first, as while it shows the rows that it opened with;
    // Promptly is for a sort that the user waits for.
    // Given `records`, all of the library's or all of its Trash's, only those are sorted so, and none becomes
    // the library's order: those changed meanwhile take their places, those that have left the library or
    // the Trash are left out, and none is added. They are picked out of the library's order where it keeps
    // that one or is being sorted in it aside. One list is sorted aside at a time: the next takes the place
    // of the one before, which is told Cancelled. Records of more than one place are NotImplemented.
    using LibrarySorted = std::function<void(Status status, CBasePtr<OVServices::IRecordList> sorted)>;
    enum class Aside { Yielding, Promptly };
    virtual Status SortAside(OVServices::IDatabase& database, CBasePtr<OVServices::IRecordList> records,
                             std::string_view sortXml, Aside aside, LibrarySorted done) = 0;

    // IDatabase::Search without holding up the caller, who is told on the main thread once the records, as
    // they were when the search began, have been tested on threads of the pool, leaving out those that have
    // left the database meanwhile. Where the library can't be read on other threads now or the query searches
    // attached files, it is told Status::NotImplemented, and nothing is searched. Searches wait for the one
    // before. Not told when the library closes first. The scope, when there is one, must not change
    // meanwhile. Yielding and Promptly as for a sort: Promptly is for a search whose finds the user waits
    // for. The found ones, in the scope's order, are handed over as they are: a copy of a million into a
    // group touched 16 MB afresh on the main thread.
    using Searched = std::function<void(Status status, std::vector<RecordId> found)>;
    virtual Status SearchAside(OVServices::IDatabase& database, std::string_view queryXml,
                               CBasePtr<OVServices::IRecordList> scope, Aside aside, Searched done) = 0;

    virtual Status GetPdfCollection(OVServices::IDatabase& database, CBasePtr<IPdfCollection>& files) = 0;
    virtual Status GetImageCollection(OVServices::IDatabase& database,
                                      CBasePtr<IImageCollection>& figures) = 0;

    // These change the records of a list, which must be of one library, in one transaction.
    // Sets one field to a plain text; ReferenceType takes a type's number.
    virtual Status SetField(const OVServices::IRecordList& records, Field field, std::string_view text,
                            OVServices::IProgress* progress) = 0;
    // One edit of a field of every record. Records that it leaves as they were are not stored again.
    struct FieldChange {
        enum class Edit { InsertAfter = 0, InsertBefore = 1, Replace = 2, Clear = 3, ChangeCase = 4 };

        Field field = Field::None;
        Edit edit = Edit::InsertAfter;
        int textCase = 0;         // For ChangeCase, as Orvane::TextCases.
        bool spaceBefore = false; // A space between the field's text and what InsertAfter adds,
        bool spaceAfter = false;  // or between what InsertBefore adds and the field's text.
        OVServices::StyledText text;
    };
    virtual Status ChangeField(const OVServices::IRecordList& records, const FieldChange& change,
                               OVServices::IProgress* progress, int& changed) = 0;

    // Puts one field's text into another, with a space between when both have text.
    struct FieldMove {
        enum class Place { After = 0, Before = 1, Replace = 2 };

        Field source = Field::None;
        Field destination = Field::None;
        Place place = Place::After;
        bool copy = false;             // Else the source is emptied.
        bool skipEmptySources = false; // For Replace: an empty source leaves the record alone.
    };
    virtual Status MoveField(const OVServices::IRecordList& records, const FieldMove& move,
                             OVServices::IProgress* progress, int& changed) = 0;

    // Finds a text in one field and replaces it, keeping the styles around it; `replaced` counts the
    // occurrences. A replacement without styles takes those of the text that it replaces.
    struct Replacement {
        bool matchCase = false;
        bool wholeWords = false;
        bool retainCapitalisation = false; // The replacement takes the case pattern of what it replaces.
        std::string find;                  // UTF-8, not empty.
        OVServices::StyledText replacement;
    };
    virtual Status ReplaceFieldText(const OVServices::IRecordList& records, Field field,
                                    const Replacement& replacement, OVServices::IProgress* progress,
                                    std::int64_t& replaced) = 0;
    // The same in every field but the type and those given.
    virtual Status ReplaceAnyFieldText(const OVServices::IRecordList& records,
                                       std::span<const Field> excluded, const Replacement& replacement,
                                       OVServices::IProgress* progress, std::int64_t& replaced) = 0;
    // Gives the records of one type another; `changed` counts them.
    virtual Status ChangeReferenceType(const OVServices::IRecordList& records, RefType from, RefType to,
                                       OVServices::IProgress* progress, std::int64_t& changed) = 0;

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

    // Whether this program or another has the library open: it holds a lock on the file, which a library must
    // not be replaced under.
    virtual Status IsLibraryInUse(std::string_view path, bool& inUse) = 0;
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
