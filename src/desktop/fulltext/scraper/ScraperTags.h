#pragma once

#include <string>
#include <vector>

// Texts that must stand (or, excluded, must not) in an element that a rule looks for, and elements that must
// (or must not) lie around it. Windows-1252 and small letters, as pages are searched.
struct LinkSignatureTag {
    std::string text;
    bool exclude = false;
};

struct LinkElementTags;

struct LinkRuleTags {
    std::vector<LinkSignatureTag> tags; // The first is the anchor that is searched for.
    std::vector<LinkElementTags> containers;
};

struct LinkElementTags {
    std::string name;  // Of the element around.
    LinkRuleTags tags; // Tests on its start tag, and elements around it.
    bool exclude = false;
};
