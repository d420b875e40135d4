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

    // NoProperty when it was never set.
    virtual Status GetDatabaseProperty(OVServices::IDatabase& database, OVServices::DatabaseProperty property,
                                       std::string& value) = 0;
    virtual Status SetDatabaseProperty(OVServices::IDatabase& database, OVServices::DatabaseProperty property,
                                       std::string_view value) = 0;

    virtual Status GetPdfCollection(OVServices::IDatabase& database, CBasePtr<IPdfCollection>& files) = 0;
    virtual Status GetImageCollection(OVServices::IDatabase& database,
                                      CBasePtr<IImageCollection>& figures) = 0;
    // Sets one field, as plain text, in every record of the list.
    virtual Status SetField(const OVServices::IRecordList& records, Field field, std::string_view text,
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
