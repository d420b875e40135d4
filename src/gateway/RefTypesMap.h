#pragma once

#include "foundation/files/CPath.h"
#include "services/FieldID.h"
#include "services/ReferenceTypeID.h"

#include <map>
#include <string>
#include <vector>

// A copy of the table of reference types, for the preferences to edit. Failures are thrown as StatusError,
// not yet reported.

struct RefTypeInfo {
    std::wstring name;
    std::map<Field, std::wstring> fields; // Every field of Generic; empty where the type doesn't use it.

    bool operator==(const RefTypeInfo&) const = default;
};

using RefTypesMap = std::map<RefType, RefTypeInfo>;

// `fieldIds` gets the fields of Generic, in display order.
void LoadRefTypesMap(RefTypesMap& map, std::vector<Field>& fieldIds);
// From an exported file. The engine's own table stays as it is.
void LoadRefTypesMapFromFile(RefTypesMap& map, std::vector<Field>& fieldIds, const CPath& file);
// Return one type, or all, to the built-in names.
void LoadRefTypesMapWithDefault(RefType id, RefTypesMap& map, const std::vector<Field>& fieldIds);
void LoadRefTypesMapWithDefaults(RefTypesMap& map, const std::vector<Field>& fieldIds);

// Without a file, makes the map the user's table. With one, exports the map, edits and all, and the names in
// use stay those last saved.
void SaveRefTypesMap(const RefTypesMap& map, const CPath& file = {});

// Whether a type's entry differs from the built-in names.
bool IsRefTypesMapModified(RefType id, const RefTypesMap& map, const std::vector<Field>& fieldIds);
// An empty name hides the type, by a full stop before its current name. False when it is left without one.
bool LoadRefTypeInfoName(RefType id, const std::wstring& name, RefTypeInfo& info);
