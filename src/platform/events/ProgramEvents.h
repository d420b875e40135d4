#pragma once

#include "platform/events/EventValue.h"

// The events by which one of the suite's programs asks another to open something.
namespace Platform {

inline constexpr FourCC kDirectParameter = '----';

// To the desktop application or the word processor: opens the files of a list of absolute paths; with none,
// comes to the front.
inline constexpr FourCC kCoreEventClass = 'aevt';
inline constexpr FourCC kOpenDocuments = 'odoc';

// To the word processor: opens a new, untitled document made from the template at a path.
inline constexpr FourCC kWordProcessorEventClass = 'MSWD';
inline constexpr FourCC kNewDocumentFromTemplate = 'NewT';

} // namespace Platform
