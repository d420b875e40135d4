#pragma once

#include "desktop/shell/messages/MessageBus.h"
#include "foundation/files/CPath.h"
#include "services/FieldID.h"
#include "services/IFindFullTextCallback.h"
#include "services/IImportService.h"

// What a library's import controller hears and tells on its messages().

namespace Quillmark {

struct ImportSpec {
    ImportOption importOption = ImportOption::Detect;
    CPath filePath;        // With ImportOption::Pdf it may be a folder.
    CPath filterPath = {}; // For ImportOption::Filter: the path or name of a filter or a connection.
    DuplicateHandling duplicates = DuplicateHandling::ImportAll;
    std::string textTranslation = std::string(kNoTranslation);
    bool includeSubfolders = false;
    bool createGroupSet = false;
    bool findFullText = false;
};

} // namespace Quillmark

// Imports, shows what came in and tells the user of any failure, but for one: `unknownFormat`.
struct ImportRequest : Controller::Message<34079> {
    Quillmark::ImportSpec spec;
    int imported = 0;           // Comes back, as does the next.
    bool unknownFormat = false; // ImportOption::Detect found none.
};

// Sorts a text that is meant as a link to a full text into the field where it belongs, and rewrites it for
// that field. A file on the web is downloaded.
struct ConvertUnknownLink : Controller::Message<34080> {
    std::wstring text;
    Field field = Field::None; // Comes back: FileAttachments, Url or Notes.
};

// Sent after an import, when the preference asks for it.
struct StartFindFullText : Controller::Message<1649> {
    CBasePtr<OVServices::IRecordList> records;
};

// A caller's run of find full text with settings of its own (FindFullTextSession), told to the callback when
// it ends. Refused (Status::Failed) while another session runs, or when the run can't start.
struct StartFindFullTextSession : Controller::Message<1650> {
    CBasePtr<OVServices::IRecordList> records;
    OVServices::FindFullTextSession session;
    CBasePtr<OVServices::IFindFullTextCallback> callback;
    OVServices::Status status = OVServices::Status::NoProperty; // Comes back.
};
