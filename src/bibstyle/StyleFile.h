#pragma once

#include "foundation/files/CPath.h"
#include "services/Status.h"

#include <optional>

namespace Orvane {
struct BibStyleInfoRec;
struct BibStyleRec;
} // namespace Orvane

// Finding, reading and writing style files. Nothing here shows a message, and a failed read leaves its
// result as it was.
namespace Orvane::StyleUtils {

inline const std::wstring kStyleExtension = L"qms";

CPath BuiltInStylesFolder();
CPath UserStylesFolder();
// Whether there can be styles at all: the shipped ones, or else the user's folder.
bool HasValidStyles();

// The last component without ".qms". Any other dot belongs to the name.
std::wstring GetStyleNameFromPath(const CPath& path);
// The name with ".qms", as favourites are kept.
std::wstring AppendExtension(const CPath& nameOrPath);
// Takes a path, or a name with or without the extension. The user's style goes before the built-in one.
std::optional<CPath> ResolveStylePath(const std::wstring& name);

[[nodiscard]] bool GetStyleWithPath(const CPath& path, BibStyleRec& style);
[[nodiscard]] bool GetStyleWithName(const std::wstring& name, BibStyleRec& style);
[[nodiscard]] bool ReadStyleInfo(const CPath& path, BibStyleInfoRec& info);
// The old file stays whole when this fails, and the status says why: a full disk, or a file that can't be
// written.
OVServices::Status SaveStyle(const CPath& path, const BibStyleRec& style);

} // namespace Orvane::StyleUtils
