#pragma once

#include "bibstyle/BibStyleRec.h"

#include <functional>

// Saves a changed copy of that output style among the user's own, as "Changed". Link support_styles.
void SaveChangedStyle(const std::wstring& name, const std::function<void(Orvane::BibStyleRec&)>& change);
