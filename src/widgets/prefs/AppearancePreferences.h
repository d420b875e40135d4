#pragma once

#include <QColor>
#include <QFont>
#include <QVariant>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

// Fonts and colours in the application's preferences.

// As the user has chosen them. A name that this machine doesn't have gives the system's font.
QFont generalDisplayFont();
QFont fieldHeaderFont();
QFont libraryListFont();

// Invalid when the key holds no colour; storing an invalid one removes the key.
QColor colorForKey(std::string_view key);
void setColor(const QColor& color, std::string_view key);
// As setColor stores it, for storing several settings at once.
QVariant colorValue(const QColor& color);

// The fonts of PDF notes, which share one setting.
std::optional<QFont> fontForKey(std::string_view key);
void setFont(const QFont& font, std::string_view key);
// For storing with other settings at once: the setting that holds the notes' fonts, given these where their
// keys have none, or one that `former` takes for what an earlier version wrote; empty when each has one.
QVariantMap missingNoteFonts(std::span<const std::pair<std::string_view, QFont>> fonts,
                             const std::function<bool(const QFont&)>& former = {});

// The installed family that a stored font name stands for: itself, or the family of a PostScript name such
// as "ArialMT" or "TimesNewRomanPS-BoldMT" as fontconfig matches it. Empty when nothing installed answers
// to it but the fallback that every unknown name gets.
QString InstalledFontFamily(const QString& name);
// The same, but the name of a face, as "Liberation Sans Italic" (FontFaceName), stays as it is.
QString InstalledFontName(const QString& name);
// The font of a stored name at a size; one that names no face of a family takes the weight given.
QFont FontNamed(const QString& name, double points, QFont::Weight fallbackWeight);
QString FontFaceName(const QFont& font);
