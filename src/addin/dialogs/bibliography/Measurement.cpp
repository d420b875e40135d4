/*
 * Converts typed lengths to twips and back. ParseLength reads the number at the start, looks for a
 * unit in what follows and multiplies by that unit's twips; NumberIn divides by the same factor,
 * and localizedMeasurement appends the unit's name.
 */
#include "addin/dialogs/bibliography/Measurement.h"

#include "foundation/strings/LocalString.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr LengthUnit kInches{"in", 1440};
constexpr LengthUnit kCentimetres{"cm", 1440 / 2.54};
constexpr LengthUnit kUnits[] = {kInches, kCentimetres, {"li", 240}, {"pi", 240}, {"pt", 20}};

constexpr int kDecimals = 3;
// So that 1.27 cm, a hair under 720 in binary, isn't cut to 719.
constexpr double kRoundingSlack = 1e-6;

} // namespace

TypedLength ParseLength(const QString& text, const QLocale& locale)
{
    static const QRegularExpression number(R"(^\s*([-+\x{2212}]?[\d.,]+))");
    const QRegularExpressionMatch match = number.match(text);
    // "0.5" is no number with a thousands separator, whatever the locale.
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool isNumber = false;
    double value = strict.toDouble(match.captured(1), &isNumber);
    // Where the decimal sign is a comma, "0.5" fails above and is read here by the rules of the C
    // locale.
    if (!isNumber)
        value = match.captured(1).toDouble(&isNumber);
    if (!isNumber)
        return {std::nullopt, kInches};

    const QString rest = text.mid(match.capturedEnd()).trimmed();
    const auto named = std::ranges::find_if(kUnits, [&](const LengthUnit& unit) {
        return rest.endsWith(qLocalString(unit.name), Qt::CaseInsensitive);
    });
    const LengthUnit unit = named == std::end(kUnits) ? kInches : *named;
    // The cast below cuts toward zero, so the slack takes the sign of the value: -0.5 in becomes
    // -720.000001 and then -720.
    const double twips = value * unit.twips + std::copysign(kRoundingSlack, value);
    // Clamped while still a double, since casting one outside the range of int is undefined.
    return {static_cast<int>(std::clamp<double>(twips, INT_MIN, INT_MAX)), unit};
}

QString NumberIn(const LengthUnit& unit, int twips, const QLocale& locale)
{
    return locale.toString(twips / unit.twips, 'f', kDecimals);
}

QString localizedMeasurement(int twips, const QLocale& locale)
{
    const LengthUnit unit = locale.measurementSystem() == QLocale::MetricSystem ? kCentimetres : kInches;
    return NumberIn(unit, twips, locale) + ' ' + qLocalString(unit.name);
}
