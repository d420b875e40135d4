#include "widgets/prefs/AppearancePreferences.h"

#include "foundation/text/QtText.h"
#include "platform/settings/PreferenceDomain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QRegularExpression>

#include <cstring>

namespace {

constexpr const char* kNoteFontsKey = "QMPDFAnnotationFonts";
constexpr const char* kNoteFontName = "QMNoteFontName";
constexpr const char* kNoteFontSize = "QMNoteFontSize";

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
    if (const QString family = InstalledFontFamily(name); !family.isEmpty())
        font.setFamily(family);
    return font;
}

QString matchedFamily(const QString& family)
{
    return QFontInfo(QFont(family)).family();
}

// "TimesNewRomanPS-BoldMT" is "Times New Roman".
QString familyOfPostScriptName(const QString& name)
{
    QString family = name.section('-', 0, 0);
    for (const char* suffix : {"PSMT", "MT", "PS"}) {
        if (family.endsWith(suffix) && family.size() > static_cast<qsizetype>(std::strlen(suffix)))
            family.chop(static_cast<qsizetype>(std::strlen(suffix)));
    }
    static const QRegularExpression wordStart("(?<=[a-z])(?=[A-Z])");
    return family.replace(wordStart, " ");
}

QString installedFamilyOf(const QString& name)
{
    if (QFontDatabase::hasFamily(name))
        return name;
    const QString family = familyOfPostScriptName(name);
    if (QFontDatabase::hasFamily(family))
        return family;
    static const QString fallback = matchedFamily("Quillmark No Such Family");
    const QString matched = matchedFamily(family);
    return matched == fallback ? QString() : matched;
}

} // namespace

QString InstalledFontFamily(const QString& name)
{
    if (name.isEmpty())
        return name;
    // Each font of the preferences asks it whenever it is read, and each question, of a name that isn't
    // installed above all, goes to fontconfig; the fonts installed don't change while the program runs.
    static QHash<QString, QString> familyOf;
    auto found = familyOf.find(name);
    if (found == familyOf.end())
        found = familyOf.insert(name, installedFamilyOf(name));
    return *found;
}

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

QColor colorForKey(std::string_view key)
{
    const QVariantList parts = defaults().array(key);
    if (parts.isEmpty())
        return {};
    const auto part = [&](int index) { return std::clamp(parts.value(index, 1.0).toFloat(), 0.0F, 1.0F); };
    return parts.size() < 3 ? QColor::fromRgbF(part(0), part(0), part(0), part(1))
                            : QColor::fromRgbF(part(0), part(1), part(2), part(3));
}

QVariant colorValue(const QColor& color)
{
    QVariantList parts;
    for (const double part : {color.redF(), color.greenF(), color.blueF(), color.alphaF()})
        parts << part;
    return color.isValid() ? parts : QVariant();
}

void setColor(const QColor& color, std::string_view key)
{
    defaults().setValue(key, colorValue(color));
}

std::optional<QFont> fontForKey(std::string_view key)
{
    const QVariantMap entry = defaults().dictionary(kNoteFontsKey).value(ToQString(key)).toMap();
    if (entry[kNoteFontSize].toDouble() <= 0)
        return std::nullopt;
    QFont font(entry[kNoteFontName].toString());
    font.setPointSizeF(entry[kNoteFontSize].toDouble());
    return font;
}

namespace {

QVariantMap noteFontEntry(const QFont& font)
{
    return {{kNoteFontName, font.family()}, {kNoteFontSize, font.pointSizeF()}};
}

} // namespace

void setFont(const QFont& font, std::string_view key)
{
    QVariantMap fonts = defaults().dictionary(kNoteFontsKey);
    fonts[ToQString(key)] = noteFontEntry(font);
    defaults().setValue(kNoteFontsKey, fonts);
}

QVariantMap missingNoteFonts(std::span<const std::pair<std::string_view, QFont>> fonts,
                             const std::function<bool(const QFont&)>& former)
{
    QVariantMap stored = defaults().dictionary(kNoteFontsKey);
    bool added = false;
    for (const auto& [key, font] : fonts) {
        const std::optional<QFont> current = fontForKey(key);
        if (!current || (former && former(*current))) {
            stored[ToQString(key)] = noteFontEntry(font);
            added = true;
        }
    }
    return added ? QVariantMap{{kNoteFontsKey, stored}} : QVariantMap();
}
