/*
 * Translates note kinds to and from the type strings of the file and the tool's mode numbers.
 * Reading a type searches noteTypeString's own results, so the two directions can't drift apart.
 */
#include "desktop/pdf/annotations/NoteKind.h"

QString noteTypeString(NoteKind kind)
{
    switch (kind) {
    case NoteKind::FreeText: return QStringLiteral("FreeText");
    case NoteKind::Text: return QStringLiteral("Text");
    case NoteKind::Circle: return QStringLiteral("Circle");
    case NoteKind::Square: return QStringLiteral("Square");
    case NoteKind::Highlight: return QStringLiteral("Highlight");
    case NoteKind::Underline: return QStringLiteral("Underline");
    case NoteKind::StrikeOut: return QStringLiteral("StrikeOut");
    case NoteKind::Line: return QStringLiteral("Line");
    case NoteKind::Ink: return QStringLiteral("Ink");
    }
    return {};
}

std::optional<NoteKind> noteKindForType(const QString& type)
{
    if (type == QLatin1String("MarkUp"))
        return NoteKind::Highlight;
    for (const NoteKind kind : kAllNoteKinds)
        if (noteTypeString(kind) == type)
            return kind;
    return std::nullopt;
}

std::optional<NoteKind> noteKindForMode(qint64 mode)
{
    // Checked as a 64-bit number before the cast. Ink must stay the highest kind, or this limit
    // has to change with it.
    if (mode < 0 || mode > static_cast<qint64>(NoteKind::Ink))
        return std::nullopt;
    return static_cast<NoteKind>(mode);
}
