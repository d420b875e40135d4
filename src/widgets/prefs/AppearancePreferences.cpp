/*
 * Turns stored preferences into fonts and colours, and back. A font name is tried first as a face,
 * a family with a style, and then as a family: under its own name, under the one drawn from its
 * PostScript name, and last by what the system matches to it. Both answers are kept in static
 * hashes, without a lock, until the program ends. The fonts of notes lie together in one
 * dictionary, so a change to one reads and stores them all.
 */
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
    // The size has a key of its own, as "prefFontsDisplayFontSize" beside "prefFontsDisplayFont".
    // Without a name or a positive size, neither is used, and the application's font keeps its own
    // size.
    const QString name = defaults().string(nameKey);
    const double size = defaults().real(nameKey + "Size");
    if (name.isEmpty() || size <= 0) {
        QFont font = QApplication::font();
        font.setWeight(fallbackWeight);
        return font;
    }
    return FontNamed(name, size, fallbackWeight);
}

struct Face {
    QString family, style;
};

// "Liberation Sans Italic" is the face Italic of the family Liberation Sans.
// The families installed, not those that fontconfig makes of any name, as hasFamily answers.
std::optional<Face> findFace(const QString& name)
{
    const QStringList families = QFontDatabase::families();
    // A name that is a family in full is no face, even if its last word is also a style of a
    // shorter family.
    if (families.contains(name, Qt::CaseInsensitive))
        return std::nullopt;
    // Tries the longest family first: "DejaVu Sans Bold Oblique" is split before "Oblique", then
    // before "Bold Oblique". Stopping at 0 keeps the family from being empty, and keeps space - 1
    // from reaching -1, which lastIndexOf takes for the end of the name.
    for (qsizetype space = name.lastIndexOf(' '); space > 0; space = name.lastIndexOf(' ', space - 1)) {
        Face face{name.left(space), name.mid(space + 1)};
        if (families.contains(face.family, Qt::CaseInsensitive) &&
            QFontDatabase::styles(face.family).contains(face.style, Qt::CaseInsensitive))
            return face;
    }
    return std::nullopt;
}

// Kept from the first question, as the families are (InstalledFontFamily).
std::optional<Face> faceOf(const QString& name)
{
    static QHash<QString, std::optional<Face>> faces;
    auto found = faces.find(name);
    // A name that is no face is kept too, as nullopt, and so isn't searched for again.
    if (found == faces.end())
        found = faces.insert(name, findFace(name));
    return *found;
}

QString matchedFamily(const QString& family)
{
    // QFontInfo gives the family that is really used, where QFont would repeat the one asked for.
    return QFontInfo(QFont(family)).family();
}

// "TimesNewRomanPS-BoldMT" is "Times New Roman".
QString familyOfPostScriptName(const QString& name)
{
    // The style after the hyphen goes first, which leaves "TimesNewRomanPS"; then the suffix,
    // unless it is the whole name; then a space goes in wherever a capital follows a small letter.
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
    // What a name that no font has is matched to. A match equal to it counts as none, even where
    // it was meant.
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

QString InstalledFontName(const QString& name)
{
    return faceOf(name) ? name : InstalledFontFamily(name);
}

QFont FontNamed(const QString& name, double points, QFont::Weight fallbackWeight)
{
    QFont font = QApplication::font();
    if (const std::optional<Face> face = faceOf(name)) {
        // This takes whole points only, so 10.5 becomes 10 here and is set exactly below. The face
        // brings its own weight, and the fallback weight isn't applied.
        font = QFontDatabase::font(face->family, face->style, std::max(1, static_cast<int>(points)));
    } else {
        font.setWeight(fallbackWeight);
        // With no family found, the application's stays, in the weight given.
        if (const QString family = InstalledFontFamily(name); !family.isEmpty())
            font.setFamily(family);
    }
    if (points > 0)
        font.setPointSizeF(points);
    return font;
}

QString FontFaceName(const QFont& font)
{
    // The form that findFace takes apart again.
    return font.family() + ' ' + QFontDatabase::styleString(font);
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
    // A part that is missing counts as 1, so a colour stored without alpha is opaque. With fewer
    // than three parts they are grey and alpha: a single 0.5 is an opaque mid grey.
    const auto part = [&](int index) { return std::clamp(parts.value(index, 1.0).toFloat(), 0.0F, 1.0F); };
    return parts.size() < 3 ? QColor::fromRgbF(part(0), part(0), part(0), part(1))
                            : QColor::fromRgbF(part(0), part(1), part(2), part(3));
}

QVariant colorValue(const QColor& color)
{
    QVariantList parts;
    for (const double part : {color.redF(), color.greenF(), color.blueF(), color.alphaF()})
        parts << part;
    // A valid colour has four parts, so colorForKey reads it as red, green, blue and alpha, never
    // as grey.
    return color.isValid() ? parts : QVariant();
}

void setColor(const QColor& color, std::string_view key)
{
    defaults().setValue(key, colorValue(color));
}

std::optional<QFont> fontForKey(std::string_view key)
{
    const QVariantMap entry = defaults().dictionary(kNoteFontsKey).value(ToQString(key)).toMap();
    // A missing dictionary, entry or size reads as 0 too, and so as no font.
    if (entry[kNoteFontSize].toDouble() <= 0)
        return std::nullopt;
    QFont font(entry[kNoteFontName].toString());
    font.setPointSizeF(entry[kNoteFontSize].toDouble());
    return font;
}

namespace {

QVariantMap noteFontEntry(const QFont& font)
{
    // A font sized in pixels has a point size of -1, which fontForKey reads as no font.
    return {{kNoteFontName, font.family()}, {kNoteFontSize, font.pointSizeF()}};
}

} // namespace

void setFont(const QFont& font, std::string_view key)
{
    // Starts from the whole dictionary, since storing this entry alone would drop the fonts of the
    // other keys.
    QVariantMap fonts = defaults().dictionary(kNoteFontsKey);
    fonts[ToQString(key)] = noteFontEntry(font);
    defaults().setValue(kNoteFontsKey, fonts);
}

QVariantMap missingNoteFonts(std::span<const std::pair<std::string_view, QFont>> fonts,
                             const std::function<bool(const QFont&)>& former)
{
    // A copy to be changed and handed back; nothing is stored here. It keeps the entries of keys
    // that aren't in `fonts`.
    QVariantMap stored = defaults().dictionary(kNoteFontsKey);
    bool added = false;
    for (const auto& [key, font] : fonts) {
        const std::optional<QFont> current = fontForKey(key);
        // `former` is asked only about a font that is stored, and may be empty, in which case
        // every stored font stays.
        if (!current || (former && former(*current))) {
            stored[ToQString(key)] = noteFontEntry(font);
            added = true;
        }
    }
    return added ? QVariantMap{{kNoteFontsKey, stored}} : QVariantMap();
}
