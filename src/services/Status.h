#pragma once

#include <cstdint>

namespace OVServices {

// What an engine operation answers. No exception crosses the engine boundary.
enum class [[nodiscard]] Status : std::int16_t {
    Ok = 0,
    Failed = 23000,
    RecordLocked = 23001,
    NeedLock = 23002,
    Busy = 23003,
    NotImplemented = 23004,
    NullParameter = 23005,
    MemoryError = 23006,
    ConversionError = 23007,
    NoProperty = 23008,
    NotFound = 23009,
    AlreadyExists = 23010,
    WritePermission = 23011,
    ConversionFailedReadOnly = 23012,
    ConversionFailed = 23013,
    BadVersion = 23014,
    SharingViolation = 23015,
    FileAccessDenied = 23016,
    CannotInitialize = 23017,
    DatabaseError = 23018,
    DatabaseDamaged = 23019,
    DatabaseReadOnly = 23020,
    TermAlreadyExists = 23021,
    RemoteUnknownError = 23022,
    RemoteInitialization = 23023,
    RemoteHostDatabaseNotFound = 23024,
    RemoteRefused = 23025,
    RemoteUnableToConnect = 23026,
    RemoteConnectionTimeout = 23027,
    RemoteSend = 23028,
    RemoteReceive = 23029,
    RemoteNetwork = 23030,
    RemoteDatabaseTimeout = 23031,
    RemoteSearch = 23032,
    RemoteReadRecord = 23033,
    RemoteBusy = 23034,
    RemoteStopped = 23035,
    RemotePaused = 23036,
    RemoteStopping = 23037,
    RemotePausing = 23038,
    RemoteDisconnected = 23039,
    ScanInvalidFormat = 23040,
    ScanFileError = 23041,
    ScanError = 23042,
    ScanTooLarge = 23053, // A paper holds far more text or citations than a manuscript does: not scanned.
    ReferenceLimit = 23043,
    CannotReplaceOpenDatabase = 23044,
    DatabaseBusy = 23045,
    CannotCreateDataFolder = 23046,
    Cancelled = 23047, // By the user, or a failure that has been reported: show nothing.
    SourceImageMissing = 23048,
    SourcePdfMissing = 23049,
    SourceDatabaseMissing = 23050,
    LinkLimit = 23051,
    DiskFull = 23052,
    DataFolderMissing = 23055,
    LibraryMoved = 23056, // Its file is no longer where it was opened.
    FileTooLarge = 23057, // Far larger than a file of its kind is: it was not read.
};

} // namespace OVServices

using OVServices::Status;
