#pragma once

#include "bibstyle/GroupRec.h"

namespace Quillmark {
struct ReferenceType;
}

// Templates as the user edits them: styled text in which words name fields.
//
// Literal text belongs to the field that it touches and is printed only with it. A space ends that bond and
// a no-break space doesn't; "|" ends it without a space. Text in backquotes is never taken for a field name.
namespace Orvane::StyleUtils {

// Fields go by their names in that type.
Groups TextToGroups(const CStyledString& text, const Quillmark::ReferenceType& type);
Groups TextToGroups(const CStyledString& text, RefType type);

// With the fields under their names in Generic.
CStyledString GroupsToStyledString(const Groups& groups);

struct LabelAndText {
    std::wstring label; // The type's name.
    CStyledString text;
};
// With the fields under their names in the type. Those that it lacks are left out, or shown as "{IGNORE}".
LabelAndText GroupsToLabelAndText(int localRefType, const Groups& groups, bool skipFieldsWithoutName);

// Empty for an unknown type.
std::wstring RefTypeNameFromID(int localRefType);

} // namespace Orvane::StyleUtils
