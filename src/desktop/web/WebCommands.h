/*
 * Names the citation index and journal commands with their ids and menu texts; as inline
 * constants, each has one address throughout the program.
 */
#pragma once

#include "widgets/commands/Command.h"

inline constexpr Command kViewSourceRecord{"references.viewSourceRecord", "View &Source Record"};
inline constexpr Command kViewRelatedRecords{"references.viewRelatedRecords", "View Re&lated Records"};
inline constexpr Command kCreateCitationReport{"references.createCitationReport", "Create Citation &Report"};
inline constexpr Command kGroupCitationReport{"groups.createCitationReport", "Create Citation Re&port"};
inline constexpr Command kGroupVenuefit{"groups.venuefit", "Find &Journals..."};
