#pragma once

namespace OVServices {

enum class CoreServiceID {
    Database = 0,
    UserInterface = 1, // The application's own IUIServicesCallback.
    Format = 2,
    Progress = 4,
    Import = 6,
    XPathParser = 9,
};

enum class ServiceID {
    RecordParser = 100,
    ReferenceTypes = 101,
    DatabaseExtension = 102,
    Idle = 103,
    UIServiceExtension = 104,
    RecordListExtension = 105,
    Filters = 106,
    Connections = 107,
    ImportExtension = 108,
    ManuscriptScan = 109,
    Transform = 110,
    FormatRecordList = 113,
    Preferences = 114, // Registered by the application.
    Registry = 115,
    GroupStamps = 116,
    GroupsExtension = 117,
    PdfFile = 118,
    RecordFigure = 119,
    AttachmentsCursor = 120,
    AutoComplete = 128,   // A new object for each request.
    RemoteDatabase = 129, // A new object for each request.
    WordLists = 130,
    DatabaseScrap = 131,
    ChangedRecordNotification = 134,
    ParsePdfTask = 135, // A factory, registered when the engine is bound.
    ChangedStylesNotification = 136,
    TermLists = 140,
    Sync = 141,
};

} // namespace OVServices
