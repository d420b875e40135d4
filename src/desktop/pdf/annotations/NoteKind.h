#pragma once

#include <QString>

#include <optional>

// The kinds of note, numbered as the note tool's modes. The type string is the annotation's subtype in the
// file.
enum class NoteKind {
    FreeText = 0,
    Text = 1,
    Circle = 2,
    Square = 3,
    Highlight = 4,
    Underline = 5,
    StrikeOut = 6,
    Line = 7,
    Ink = 8
};

inline constexpr NoteKind kAllNoteKinds[] = {NoteKind::FreeText,  NoteKind::Text,      NoteKind::Circle,
                                             NoteKind::Square,    NoteKind::Highlight, NoteKind::Underline,
                                             NoteKind::StrikeOut, NoteKind::Line,      NoteKind::Ink};

QString noteTypeString(NoteKind kind);
// "MarkUp" reads as a highlight.
std::optional<NoteKind> noteKindForType(const QString& type);
std::optional<NoteKind> noteKindForMode(qint64 mode);

inline bool isMarkupKind(NoteKind kind)
{
    return kind == NoteKind::Highlight || kind == NoteKind::Underline || kind == NoteKind::StrikeOut;
}

// A rectangle, an ellipse or a line: a note with a line width and style, and for the first two a fill.
inline bool hasShape(NoteKind kind)
{
    return kind == NoteKind::Square || kind == NoteKind::Circle || kind == NoteKind::Line;
}
