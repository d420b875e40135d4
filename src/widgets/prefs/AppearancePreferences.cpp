#include "widgets/prefs/AppearancePreferences.h"

#include "foundation/text/QtText.h"
#include "platform/settings/PreferenceDomain.h"

#include <QApplication>
#include <QFontDatabase>

namespace {

Platform::PreferenceDomain& defaults()
{
    return Platform::PreferenceDomain::application();
}

QFont chosenFont(const std::string& nameKey, QFont::Weight fallbackWeight)
{
    const QString name = defaults().string(nameKey);
    const double size = defaults().real(nameKey + "Size");
    QFont font = QApplication::font();
    font.setWeight(fallbackWeight);
    if (name.isEmpty() || size <= 0)
        return font;
    font.setPointSizeF(size);
    if (QFontDatabase::hasFamily(name))
        font.setFamily(name);
    return font;
}

} // namespace

QFont generalDisplayFont()
{
    return chosenFont("prefFontsDisplayFont", QFont::Normal);
}

QFont fieldHeaderFont()
{
    return chosenFont("prefFontsFieldsFont", QFont::Bold);
}

QFont libraryListFont()
{
    return chosenFont("prefFontsLibraryFont", QFont::Normal);
}
