#pragma once

#include "bibstyle/BibStyleRec.h"

#include <optional>

class QMRecord;

namespace Engine {

// The template with the substitutions that the record calls for; nothing when it calls for none.
std::optional<Orvane::Groups> Substituted(const Orvane::Groups& groups,
                                          const Orvane::FieldSubstitutions& rules, const QMRecord& record);

} // namespace Engine
