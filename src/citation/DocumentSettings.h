#pragma once

#include "citation/ReferenceGroup.h"
#include "foundation/text/CStyledString.h"

// What a document keeps in its variables, each in the form that citation/xml/CitationXml.h gives it.
namespace WT {

// How the bibliography is laid out. Indents are in twips.
struct LayoutSpec {
    std::wstring Style;
    std::wstring FontName;
    int FontSize = 0;
    CStyledString ReflistTitle;
    int StartingRefnum = 1;
    int FirstLineIndent = 0;
    int HangingIndent = 720;
    int LineSpacing = 0; // 0 single, 1 one and a half, 2 double
    int SpaceAfter = 0;  // 0 none, 1 a line, 2 one and a half, 3 two lines
    std::wstring LeftDelim = L"{";
    std::wstring RightDelim = L"}";
    bool HyperlinksEnabled = false;
    bool HyperlinksVisible = false;
    bool EnableBibliographyCategories = false;

    // Older documents carry these. They are read and never written.
    int ReflistOrder = 0;
    int CitationOrder = 0;
    bool NumberReferences = true;
    bool ShowRecordID = false;
    bool ShowNotes = true;
    bool ShowAbstract = false;
    bool ShowReprint = false;
    bool ShowKeywords = false;

    bool operator==(const LayoutSpec&) const = default;
};

struct LayoutDefaultsSpec {
    CStyledString ReflistTitle;

    bool operator==(const LayoutDefaultsSpec&) const = default;
};

struct LiveFormatSpec {
    bool Enabled = true;
    bool ScanUnformatted = true;
    bool ScanChanges = true;
    bool Suspended = false;

    bool operator==(const LiveFormatSpec&) const = default;
};

using LibrariesUsedSpec = std::vector<std::wstring>;
using LibraryKeysSpec = LibraryKeyMap;
using ReferenceGroupsSpec = std::vector<ReferenceGroup>;
using DefaultCategoryHeadingStylesSpec = CategoryHeadingStyles;

} // namespace WT
