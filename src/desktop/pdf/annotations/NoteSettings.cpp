/*
 * Keeps the appearance and first text of PDF notes in the application's preferences, under keys
 * built from a note kind's prefix and a property name. Thin readers and writers pass a key on to
 * the preference domain, or to the shared colour and font helpers. registerDefaults gathers the
 * first values by a rule given for each row and hands them over as one batch; until it has run, a
 * reader can't count on a value being there. userName works out an author's name from the
 * preferences and then from the system account.
 */
#include "desktop/pdf/annotations/NoteSettings.h"

#include "platform/settings/PreferenceDomain.h"
#include "widgets/prefs/AppearancePreferences.h"

#include <QFontDatabase>
#include <QVariant>

#include <pwd.h>
#include <unistd.h>

namespace NoteSettings {
namespace {

Platform::PreferenceDomain& defaults()
{
    return Platform::PreferenceDomain::application();
}

// These prefixes are part of the stored keys, and the constants in the header spell them out
// again. Changing one here alone would separate a kind from its saved settings and its defaults.
const char* kindPrefix(NoteKind kind)
{
    // With no default case, a compiler that checks switches can warn when a new kind has no
    // prefix. A value outside the enumeration gets an empty prefix, so key() would return the bare
    // property.
    switch (kind) {
    case NoteKind::FreeText: return "FreeTextNote";
    case NoteKind::Text: return "StickyNote";
    case NoteKind::Circle: return "CircleNote";
    case NoteKind::Square: return "SquareNote";
    case NoteKind::Highlight: return "HighlightNote";
    case NoteKind::Underline: return "UnderlineNote";
    case NoteKind::StrikeOut: return "StrikeOutNote";
    case NoteKind::Line: return "LineNote";
    case NoteKind::Ink: return "InkNote";
    }
    return "";
}

QColor named(const char* name)
{
    // Qt has no colour called "clear", so it is made here as black with alpha 0. The next three
    // fix their own shades: Qt's "orange" is 255,165,0, while this one has green at half. Other
    // names go to Qt, which gives an invalid colour for one it doesn't know.
    if (qstrcmp(name, "clear") == 0)
        return QColor(0, 0, 0, 0);
    if (qstrcmp(name, "orange") == 0)
        return QColor::fromRgbF(1, 0.5F, 0);
    if (qstrcmp(name, "purple") == 0)
        return QColor::fromRgbF(0.5F, 0, 0.5F);
    if (qstrcmp(name, "gray") == 0)
        return QColor::fromRgbF(0.5F, 0.5F, 0.5F);
    return QColor::fromString(QLatin1String(name));
}

// Absent writes a value only when the key isn't stored, so a user's choice stays. Always
// overwrites whatever is stored. NotOn is for switches: a stored true stays, and anything that
// reads as false is written as false.
enum class When { Absent, Always, NotOn };

struct Row {
    std::string key;
    QVariant value; // a colour name as "#name", a font as "family,size"
    When when;
};

// A free-text note's first font: one that is installed, in a size that a note of the size a click makes
// holds a few words of, where a font that isn't there falls back to whatever the system finds. Liberation
// Sans has Helvetica's widths, which the note's appearance lays its lines out by for other readers.
QFont freeTextFont()
{
    const QString family = InstalledFontFamily(QStringLiteral("Liberation Sans"));
    // Only the family comes from the system's general font; the size is 12 points either way.
    return QFont(family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : family,
                 12);
}

// What earlier versions wrote as the free-text note's first font, which isn't installed here and holds a
// single word of a note's text: it is taken as no choice of the user's.
bool isFormerFreeTextFont(const QFont& font)
{
    // All three conditions must hold. Where the family is installed, the same font at 44 points is
    // kept as a choice, and so is the family at another size.
    return font.family() == QLatin1String("Lucida Grande") && font.pointSizeF() == 44 &&
           InstalledFontFamily(font.family()).isEmpty();
}

} // namespace

std::string key(NoteKind kind, std::string_view property)
{
    // For example, Ink with "LineStyle" gives "InkNoteLineStyle", which has to match the spelling
    // in registerDefaults for the default to be found.
    return std::string(kindPrefix(kind)) + std::string(property);
}

std::string colorKey(NoteKind kind)
{
    // Free text can't use the general rule: key() would give "FreeTextNoteColor", a separate
    // setting that registerDefaults puts back to clear each time, so a colour chosen there would
    // not last.
    return kind == NoteKind::FreeText ? kFreeTextFontColor : key(kind, "Color");
}

QColor color(std::string_view key)
{
    return colorForKey(key);
}

// The global function takes the colour first and the key second, the reverse of this one; the
// leading :: selects it.
void setColor(std::string_view key, const QColor& color)
{
    ::setColor(color, key);
}

double real(std::string_view key, double fallback)
{
    return defaults().real(key, fallback);
}

bool boolean(std::string_view key)
{
    return defaults().boolean(key);
}

void setValue(std::string_view key, const QVariant& value)
{
    defaults().setValue(key, value);
}

QString string(std::string_view key)
{
    return defaults().string(key);
}

std::optional<QFont> font(std::string_view key)
{
    return fontForKey(key);
}

void setFont(std::string_view key, const QFont& font)
{
    ::setFont(font, key);
}

void registerDefaults()
{
    struct ColorRow {
        std::string key;
        const char* color;
        When when;
    };
    const ColorRow colors[] = {{kHighlightColor, "yellow", When::Absent},
                               {kUnderlineColor, "orange", When::Absent},
                               {kStrikeOutColor, "red", When::Absent},
                               {"SquareNoteColor", "blue", When::Absent},
                               {"SquareNoteInteriorColor", "lime", When::Absent},
                               {"CircleNoteColor", "red", When::Absent},
                               {"CircleNoteInteriorColor", "lime", When::Absent},
                               {"LineNoteColor", "red", When::Absent},
                               {"LineNoteInteriorColor", "red", When::Absent},
                               {kStickyNoteColor, "yellow", When::Absent},
                               {kFreeTextColor, "clear", When::Always},
                               {kFreeTextFontColor, "red", When::Absent},
                               {"InkNoteColor", "red", When::Absent}};
    // Stored at once: each store writes the file and tells every window's listeners.
    QVariantMap changes;
    // This loop tests only for Always and otherwise treats a row as Absent, so a NotOn row would
    // need its own branch here.
    for (const ColorRow& row : colors)
        if (row.when == When::Always || !defaults().contains(row.key))
            changes.insert(QString::fromStdString(row.key), colorValue(named(row.color)));

    const Row values[] = {{"SquareNoteLineStyle", 0, When::Absent},
                          {"SquareNoteLineWidth", 2, When::Absent},
                          {"SquareNoteFill", false, When::NotOn},
                          {"CircleNoteLineStyle", 0, When::Absent},
                          {"CircleNoteLineWidth", 2, When::Absent},
                          {"CircleNoteFill", false, When::NotOn},
                          {"LineNoteLineStyle", 0, When::Absent},
                          {"LineNoteLineWidth", 2, When::Absent},
                          {"LineNoteStartLineStyle", 0, When::Absent},
                          {"LineNoteEndLineStyle", 0, When::Absent},
                          {"LineNoteFill", false, When::NotOn},
                          {kStickyNoteIconType, 0, When::Absent},
                          {kStickyNoteContents, QStringLiteral("New note"), When::Always},
                          {kFreeTextAlignment, 0, When::Always},
                          {kFreeTextContents, QStringLiteral("Double-click to edit."), When::Always},
                          {"FreeTextNoteLineStyle", 0, When::Absent},
                          {"FreeTextNoteLineWidth", 0, When::Always},
                          {"InkNoteLineStyle", 0, When::Absent},
                          {"InkNoteLineWidth", 2, When::Absent},
                          {kDisableUpdateContents, false, When::NotOn},
                          {kDisableModificationDate, false, When::NotOn}};
    for (const Row& row : values) {
        // A "SquareNoteLineWidth" stored as 5 is left alone, since its row is Absent and the key
        // exists. A "FreeTextNoteLineWidth" stored as 5 goes back to 0, since its row is Always.
        if (row.when == When::Always || (row.when == When::Absent && !defaults().contains(row.key)))
            changes.insert(QString::fromStdString(row.key), row.value);
        else if (row.when == When::NotOn && !defaults().boolean(row.key))
            changes.insert(QString::fromStdString(row.key), false);
    }
    const std::pair<std::string_view, QFont> fonts[] = {
        {kStickyNoteFont, QFont(QStringLiteral("Helvetica"), 12)}, {kFreeTextFont, freeTextFont()}};
    // Merged last, so a font entry would replace an earlier row with the same key. The predicate
    // lets the former first font be told apart from one the user chose.
    changes.insert(missingNoteFonts(fonts, isFormerFreeTextFont));
    // Each PDF pane registers them as its window opens, which doesn't wait for the disk.
    defaults().setValuesAside(changes);
}

QString userName()
{
    // The switch comes first: while it is off, even a name the user has entered is not given out.
    if (!defaults().boolean(kUseUserName))
        return {};
    const QString chosen = defaults().string(kUserName);
    if (!chosen.isEmpty())
        return chosen;
    // getpwuid returns null when the user has no account entry, and its result lies in storage
    // that a later call may overwrite, so the fields are copied into strings at once.
    if (const passwd* account = ::getpwuid(::getuid())) {
        // The field may hold several parts split by commas, the full name first: "Full Name,Room
        // 4" gives "Full Name". When the first part is empty, the login name is used.
        const QString gecos = QString::fromLocal8Bit(account->pw_gecos).section(u',', 0, 0);
        return gecos.isEmpty() ? QString::fromLocal8Bit(account->pw_name) : gecos;
    }
    return {};
}

} // namespace NoteSettings
