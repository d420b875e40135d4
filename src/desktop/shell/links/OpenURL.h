#pragma once

#include "foundation/prefs/TypedPreferences.h"

class QMRecord;

namespace Common::Preferences {

std::wstring DefaultOpenURLArguments();
// The query of an OpenURL link, in which values such as "=AULAST" stand for the record's.
inline constinit CPrefString strOpenURLArguments{"openURLArguments", DefaultOpenURLArguments};

} // namespace Common::Preferences

namespace QMURL {

// The link that asks the user's resolver for the record; empty when no resolver is set. Arguments for which
// the record has no value are left empty.
std::wstring FormatOpenURL(const QMRecord& record);
// Opens that link, if there is one.
void DoOpenLink(const QMRecord& record);
// Whether the user has named a resolver; without one the command to open the link is not offered.
bool HasResolver();

} // namespace QMURL
