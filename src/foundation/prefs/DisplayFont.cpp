/*
 * Builds the display text style from two application-wide settings. An empty font name becomes
 * Helvetica, a size outside 1 to 1000 becomes 12, and a fractional size is cut, as 10.5 to 10.
 */
#include "foundation/prefs/DisplayFont.h"

#include "platform/settings/PreferenceDomain.h"

TextStyle Common::Preferences::DisplayTextStyle()
{
    constexpr double kDefaultSize = 12;
    constexpr double kLargestSize = 1000;
    auto& defaults = Platform::PreferenceDomain::application();
    const std::wstring name = defaults.string("prefFontsDisplayFont").toStdWString();
    const double size = defaults.real("prefFontsDisplayFontSize");
    return {.size = static_cast<std::uint16_t>(size >= 1 && size <= kLargestSize ? size : kDefaultSize),
            .font = FontName(name.empty() ? L"Helvetica" : name)};
}
