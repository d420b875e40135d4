#pragma once

#include <QColor>
#include <QFont>

#include <optional>
#include <string_view>

// Fonts and colours in the application's preferences.

// As the user has chosen them. A name that this machine doesn't have gives the system's font.
QFont generalDisplayFont();
QFont fieldHeaderFont();
QFont libraryListFont();

// Invalid when the key holds no colour; storing an invalid one removes the key.
QColor colorForKey(std::string_view key);
void setColor(const QColor& color, std::string_view key);

// The fonts of PDF notes, which share one setting.
std::optional<QFont> fontForKey(std::string_view key);
void setFont(const QFont& font, std::string_view key);
