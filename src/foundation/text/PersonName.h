#pragma once

#include <string>
#include <string_view>

// One line of a name field, taken apart: "Last, First", "Last, First, Jr." or "First Last". A line that
// ends in a comma names an organisation.
//
// The parts are views into the line, so that their character styles can be found by position.
struct PersonName {
    std::wstring_view surname; // With the particles before it ("van der Berg"); an organisation's whole name.
    std::wstring_view given;   // With the particles typed after it, as in "Berg, Jan van der".
    std::wstring_view suffix;  // "Jr.", "III"
    bool corporate = false;

    static PersonName Parse(std::wstring_view line);

    // "Jean-Paul B" is "J.-P. B.", "J.-P.B.", "J-P B" or "JPB". Particles stay whole, and so do names in
    // scripts that have no initials.
    std::wstring initials(bool periods, bool spaces) const;
    // The form in which libraries keep names: "Surname, Given, Suffix", or "Organisation,".
    std::wstring inverted() const;
};
