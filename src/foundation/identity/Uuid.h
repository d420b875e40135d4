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
