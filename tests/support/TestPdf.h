#pragma once

#include <map>
#include <string>
#include <vector>

// A free-text note a point wide, whose text holds a control character, without an appearance of its own:
// Poppler lays out its text for ever.
inline constexpr const char* kFreeTextAPointWide =
    "<</Type/Annot/Subtype/FreeText/Rect[0 550 1 650]/Contents(T\\001 f)/DA(/Helv 12 Tf 0 g)>>";

// A small, valid PDF of US Letter pages in 12-point Helvetica:
//
//     folder.write("paper.pdf", TestPdf{.pages = {"Title\ndoi:10.1000/abc", "Page two"}}.bytes())
struct TestPdf {
    // UTF-8, of Latin-1 characters. Each line is a line on the page.
    std::vector<std::string> pages = {""};
    // Sticky notes on the first page.
    std::vector<std::string> notes = {};
    // Other annotations of the first page, as their dictionaries stand in the file.
    std::vector<std::string> annotations = {};
    // Links on the last page, each 300 wide and 18 high from (72, 700 - 20 × its index): an address, or
    // "#N" for page N of those before, counted from 1.
    std::vector<std::string> links = {};
    // The document information, such as "Title" or "Subject".
    std::map<std::string, std::string> info = {};
    // What stands inside the XMP metadata's rdf:Description.
    std::string xmp = {};
    // Of every page: its /Rotate, and a crop box "left bottom right top" inside the 612 by 792 media box.
    int rotation = 0;
    std::string cropBox = {};
    // Encrypted with a password that nobody knows.
    bool locked = false;
    // Encrypted (AES-256), opening with this password only.
    std::string password = {};
    // Without it, encrypted so that it opens with no password but its owner doesn't let it be printed.
    bool printable = true;
    // An image drawn over the whole of the first page, of these pixels wide and high, its data a few bytes
    // that Poppler pads: one of billions of pixels takes it many seconds to draw, however small.
    std::pair<int, int> image = {};
    // The outline's entries, each a title and the index of its page.
    std::vector<std::pair<std::string, int>> outline = {};

    std::string bytes() const;
};
