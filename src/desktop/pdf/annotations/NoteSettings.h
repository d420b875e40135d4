#pragma once

#include "desktop/pdf/annotations/NoteKind.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>
#include <string_view>

// The user's appearance of each kind of note, in the application's preferences: what the next note of a kind
// takes, and what the appearance commands change when no note is selected.
namespace NoteSettings {

inline constexpr const char* kHighlightColor = "HighlightNoteColor";
inline constexpr const char* kUnderlineColor = "UnderlineNoteColor";
inline constexpr const char* kStrikeOutColor = "StrikeOutNoteColor";
inline constexpr const char* kStickyNoteColor = "StickyNoteColor";
inline constexpr const char* kStickyNoteIconType = "StickyNoteIconType";
inline constexpr const char* kStickyNoteFont = "StickyNoteFont";
inline constexpr const char* kStickyNoteContents = "QMStickyNoteContents";
inline constexpr const char* kFreeTextContents = "FreeTextNoteContents";
inline constexpr const char* kFreeTextFont = "FreeTextNoteFont";
inline constexpr const char* kFreeTextColor = "FreeTextNoteColor";
inline constexpr const char* kFreeTextFontColor = "FreeTextNoteFontColor";
inline constexpr const char* kFreeTextAlignment = "FreeTextNoteAllignment";
inline constexpr const char* kUseUserName = "QMUseUserName";
inline constexpr const char* kUserName = "QMUserName";
inline constexpr const char* kDisableModificationDate = "QMDisableModificationDate";
inline constexpr const char* kDisableUpdateContents = "QMDisableUpdateContentsFromEnclosedText";

// "SquareNoteColor", "CircleNoteLineWidth": the kind's prefix and the property.
std::string key(NoteKind kind, std::string_view property);
// The setting that the colour commands change for a tool; for free text, its text colour.
std::string colorKey(NoteKind kind);

QColor color(std::string_view key);
void setColor(std::string_view key, const QColor& color);
double real(std::string_view key, double fallback = 0);
bool boolean(std::string_view key);
void setValue(std::string_view key, const QVariant& value);
QString string(std::string_view key);
// An entry of "QMPDFAnnotationFonts".
std::optional<QFont> font(std::string_view key);
void setFont(std::string_view key, const QFont& font);

// Gives every setting its first value; some are put back at every start. The appearance commands change
// the rest for good.
void registerDefaults();

// Who a new or changed note says wrote it; empty when the user doesn't want it said.
QString userName();

} // namespace NoteSettings
