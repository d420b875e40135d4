#pragma once

#include "platform/events/EventValue.h"

// What qmindex asks of the desktop application, and what other programs ask of qmindex.
namespace Index {

// To the desktop application: the metadata of the record that a record file names.
inline constexpr Platform::FourCC kMetadataEventClass = 'QMsp';
inline constexpr Platform::FourCC kMetadataRequest = 'SPOT';
// The record file's path; in the reply, the path of a file of our own that holds the metadata, for the
// sender to read and delete.
inline constexpr Platform::FourCC kFile = 'FILE';
// In the reply, with no file, when the application can't take requests now.
inline constexpr Platform::FourCC kErrorNumber = 'errn';
inline constexpr std::int64_t kBusy = -47;

// To qmindex serving its index: the records that hold every word of kText. Reply: kHits, a list of records
// of kDisplayName and kFile.
inline constexpr std::string_view kIndexProgram = "qmindex";
inline constexpr Platform::FourCC kIndexEventClass = 'QMix';
inline constexpr Platform::FourCC kFind = 'FIND';
inline constexpr Platform::FourCC kText = 'TEXT';
inline constexpr Platform::FourCC kHits = 'HITS';
inline constexpr Platform::FourCC kDisplayName = 'DNAM';

} // namespace Index
