#pragma once

#include <QUuid>

#include <optional>
#include <string>
#include <string_view>

// The text of a UUID is 36 characters: upper-case hexadecimal digits and hyphens.
std::string cpprocess_uuid_to_string(const QUuid& uuid);
std::optional<QUuid> cpprocess_uuid_from_string(std::string_view text);

// The text of a new random UUID.
std::string NewUuidText();
// The text of a new UUID that begins with the time it was made, in milliseconds (version 7), the rest random:
// those made one after another sort in the order made, so that an index of them takes each new one at its end
// rather than at a random page.
std::string NewTimeOrderedUuidText();
