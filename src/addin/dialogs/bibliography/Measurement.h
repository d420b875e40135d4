#pragma once

#include <QLocale>

#include <optional>

// Lengths as the user reads and types them. In the program they are twips, twentieths of a point.
struct LengthUnit {
    const char* name;
    double twips;
};

struct TypedLength {
    std::optional<int> twips; // None when the text doesn't begin with a number.
    LengthUnit unit;          // Inches unless the text names another.
};

// "1 cm", "3 li", "3 pi", "12 pt", "0.5 in" or "0.5".
TypedLength ParseLength(const QString& text, const QLocale& locale = {});
// In centimetres or inches, as the locale has it.
QString localizedMeasurement(int twips, const QLocale& locale = {});
// The number alone, in that unit.
QString NumberIn(const LengthUnit& unit, int twips, const QLocale& locale = {});
