#pragma once

#include "foundation/files/CPath.h"

// Whether `signature`, a detached signature of the whole of `file`, was made with the private half of the
// public key in the PEM file `key`. Ed25519 keys sign the bytes themselves, others their SHA-256 digest.
bool IsSignedBy(const CPath& file, const CPath& signature, const CPath& key);
