/*
 * Declares the engine's implementation of the IDatabaseExtension service: library properties,
 * sorting and searching, bulk edits of records, and work on whole library files. The methods fall
 * into three kinds by what they take: an open IDatabase, a record list whose ids name their own
 * databases, or a bare path. Each returns a Status and hands any result back through a reference
 * parameter, so a caller looks at the Status before it uses the result. The class declares no data
 * of its own, so nothing is carried in it from one call to the next.
 */
#pragma once

#include "services/IDatabaseExtension.h"

namespace Engine {

// Service 102.
class DatabaseExtension final : public CBaseObject<Quillmark::IDatabaseExtension> {
public:
    Status GetDatabaseProperty(OVServices::IDatabase& database, OVServices::DatabaseProperty property,
                               std::string& value) override;
    Status SetDatabaseProperty(OVServices::IDatabase& database, OVServices::DatabaseProperty property,
                               std::string_view value) override;
    Status SortLibrary(OVServices::IDatabase& database, std::string_view sortXml,
                       OVServices::IProgress* progress, CBasePtr<OVServices::IRecordList>& sorted) override;
    // The records come as an owning pointer, where the bulk edits take a plain reference, so the
    // sort can hold on to the list after the call. The sort XML is a view that owns nothing: work
    // that outlives the call needs its own copy of the text.
    Status SortAside(OVServices::IDatabase& database, CBasePtr<OVServices::IRecordList> records,
                     std::string_view sortXml, Aside aside, LibrarySorted done) override;
    Status SearchAside(OVServices::IDatabase& database, std::string_view queryXml,
                       CBasePtr<OVServices::IRecordList> scope, Aside aside, Searched done) override;
    Status GetPdfCollection(OVServices::IDatabase& database,
                            CBasePtr<Quillmark::IPdfCollection>& files) override;
    Status GetImageCollection(OVServices::IDatabase& database,
                              CBasePtr<Quillmark::IImageCollection>& figures) override;
    Status SetField(const OVServices::IRecordList& records, Field field, std::string_view text,
                    OVServices::IProgress* progress) override;
    Status ChangeField(const OVServices::IRecordList& records, const FieldChange& change,
                       OVServices::IProgress* progress, int& changed) override;
    Status MoveField(const OVServices::IRecordList& records, const FieldMove& move,
                     OVServices::IProgress* progress, int& changed) override;
    // The count is a std::int64_t, while ChangeField and MoveField count in an int. A non-const
    // reference binds just to a variable of its own type, so a caller can't share one counter
    // among them.
    Status ReplaceFieldText(const OVServices::IRecordList& records, Field field,
                            const Replacement& replacement, OVServices::IProgress* progress,
                            std::int64_t& replaced) override;
    Status ReplaceAnyFieldText(const OVServices::IRecordList& records, std::span<const Field> excluded,
                               const Replacement& replacement, OVServices::IProgress* progress,
                               std::int64_t& replaced) override;
    Status ChangeReferenceType(const OVServices::IRecordList& records, RefType from, RefType to,
                               OVServices::IProgress* progress, std::int64_t& changed) override;
    Status ConvertLinks(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                        Quillmark::LinkCounts& counts) override;
    Status RenameAttachments(const OVServices::IRecordList& records, const Quillmark::RenameOptions& options,
                             OVServices::IProgress* progress, Quillmark::LinkCounts& counts) override;
    Status ConvertFigures(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                          Quillmark::LinkCounts& counts) override;
    Status FindMissingLinks(const OVServices::IRecordList& records, OVServices::IProgress* progress,
                            CBasePtr<OVServices::IRecordList>& missing) override;
    Status CopyLibrary(OVServices::IDatabase& database, std::string_view newPath, CopyOptions options,
                       OVServices::IProgress* progress) override;
    Status IsLibraryInUse(std::string_view path, bool& inUse) override;
    Status GetLibraryFormat(std::string_view path, LibraryFormat& format) override;
    // Both paths are string views, so swapped arguments still compile: the existing library comes
    // first and the new one second, as in RecoverLibrary.
    Status ConvertLibrary(std::string_view path, std::string_view newPath,
                          OVServices::IProgress* progress) override;
    Status FinishExpandedLibrary(std::string_view path, OVServices::IProgress* progress) override;
    Status RecoverLibrary(std::string_view path, std::string_view newPath, OVServices::IProgress* progress,
                          int& recovered) override;
    Status DeleteLibraryFiles(std::string_view path) override;
};

} // namespace Engine
