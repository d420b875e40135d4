#pragma once

#include "desktop/app/Features.h"
#include "foundation/files/CPath.h"

// What every launch sees to in the user's folders. None of it fails aloud.

// Once: an existing backup is never replaced.
void BackUpReferenceTypeTable();
// Takes over the preferences of the earlier version when we have none, then stores the defaults, the
// application's and the features', under the keys that are still without a value.
void InitializeUserPreferences(const FeatureList& features);
// Copies the default filter, connection and style where the user's copy is missing or differs in date.
void RefreshDefaultContentFiles(const CPath& shippedFolder);
