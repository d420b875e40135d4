#pragma once

#include <string_view>

// The sets that are not the user's. Libraries store these ids in their list of sets.
inline constexpr std::string_view kAutoSetId = "C357882C-2816-48A1-82B9-5460AE176990";
inline constexpr std::string_view kUnfiledGroupsSetId = "A0BC73FE-15D7-41C7-BB54-5CEE1FD08295";
inline constexpr std::string_view kOnlineSearchSetId = "78B84193-6EF8-4F64-888B-0D61E9C28AA3";
inline constexpr std::string_view kFullTextSetId = "22935EFB-D77E-4E9C-8F75-8FA24EA2F48B";
inline constexpr std::string_view kSharedGroupsSetId = "C5A310C5-596F-48CC-8F39-1A87535D5752";
// Older libraries may list it; no set has it any more.
inline constexpr std::string_view kRetiredSetId = "32A1F88C-1977-488F-96E8-0614952F7D27";

inline constexpr std::string_view kBuiltInSetIds[] = {kAutoSetId,     kUnfiledGroupsSetId, kOnlineSearchSetId,
                                                      kFullTextSetId, kSharedGroupsSetId,  kRetiredSetId};
