#pragma once

#include "citation/Citation.h"
#include "citation/DocumentSettings.h"
#include "citation/Figure.h"

// The XML that documents keep in their fields and variables, as UTF-8 without a declaration.
//
// LoadXML reads into the value that it is given: what the text doesn't mention stays, and lists grow. It
// skips what it doesn't know, and answers false for a malformed text, of which it keeps what came before
// the error.
namespace WT {

std::string StoreXML(const std::vector<Citation>& citations);
// A citation in which the text breaks off is read as MakeWarningCite().
bool LoadXML(std::string_view xml, std::vector<Citation>& citations);
// The same for a converter, under its own document element.
std::string StoreKSXML(const std::vector<Citation>& citations);
bool LoadKSXML(std::string_view xml, std::vector<Citation>& citations);

// Links and categories are written only while the desktop application is the server.
std::string StoreXML(const LayoutSpec& layout, bool desktopIsServer = true);
bool LoadXML(std::string_view xml, LayoutSpec& layout);

std::string StoreXML(const LayoutDefaultsSpec& defaults);
bool LoadXML(std::string_view xml, LayoutDefaultsSpec& defaults);

std::string StoreXML(const LiveFormatSpec& liveFormat);
bool LoadXML(std::string_view xml, LiveFormatSpec& liveFormat);

std::string StoreXML(const LibrariesUsedSpec& libraries);
bool LoadXML(std::string_view xml, LibrariesUsedSpec& libraries);

std::string StoreXML(const LibraryKeysSpec& libraries);
bool LoadXML(std::string_view xml, LibraryKeysSpec& libraries);

std::string StoreXML(const ReferenceGroupsSpec& groups);
bool LoadXML(std::string_view xml, ReferenceGroupsSpec& groups);

std::string StoreXML(const DefaultCategoryHeadingStylesSpec& styles);
bool LoadXML(std::string_view xml, DefaultCategoryHeadingStylesSpec& styles);

// A figure's description: its image and the text of its caption.
std::string StoreXML(const Figure& figure);
bool LoadXML(std::string_view xml, Figure& figure);

} // namespace WT
