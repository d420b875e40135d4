#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a search does with the references that are showing. Saved searches hold these numbers.
enum class SearchScope : std::int32_t { Whole = 0, AddToShowing = 1, Showing = 2, OmitFromShowing = 3 };

// An item of one of the search pop-ups.
template <class Id>
struct SearchChoice {
    Id id;
    std::wstring title;

    bool operator==(const SearchChoice&) const = default;
};

template <class Id>
using SearchChoices = std::vector<SearchChoice<Id>>;
