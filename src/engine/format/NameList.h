#pragma once

#include "bibstyle/BibStyleRec.h"
#include "foundation/text/PersonName.h"

#include <optional>
#include <span>

namespace Engine {

// The names point into the field.
std::vector<PersonName> ParseNames(const CStyledString& field);

// Prints the names of a field as a list. The members after `format` depart from it.
struct NameListFormat {
    const Orvane::AuthFmt& format;
    const Orvane::AuthListAbb* abbreviation = &format.abbreviation;
    Orvane::InitialsFormat initials = format.initialsFormat;
    Orvane::InitialsFormat firstNameInitials = initials;
    int minNames = 0; // To keep, however the list is cut.
    // For the first two sets of separators, where they are not empty.
    std::array<const CStyledString*, 2> beforeLast{};

    // `names` are those of `field`, whose character styles they keep.
    CStyledString print(const CStyledString& field, std::span<const PersonName> names) const;
    // How many names from the start of such a list are printed.
    int leadingNames(int total) const;
};

// The given names as a format prints them.
std::wstring GivenNames(const PersonName& name, Orvane::InitialsFormat format);
// What two names have alike when they are the same name, whatever their case, or whether their accents were
// typed as letters of their own or as combining marks.
std::wstring NameKey(std::wstring_view name);

} // namespace Engine
