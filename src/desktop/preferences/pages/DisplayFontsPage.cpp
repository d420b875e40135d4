#include "desktop/preferences/pages/DisplayFontsPage.h"

#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/prefs/AppearancePreferences.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

struct UseRow {
    const char* nameKey;
    const char* title; // A string key.
    QFont::Weight weight;
};

// In the order of DisplayFontsPage::Use; the size is stored under the name's key and "Size".
constexpr std::array<UseRow, DisplayFontsPage::kUses> kRows = {{
    {"prefFontsLibraryFont", "IDS_PREFS_LIBRARY_FONT", QFont::Normal},
    {"prefFontsDisplayFont", "IDS_PREFS_DISPLAY_FONT", QFont::Normal},
    {"prefFontsFieldsFont", "IDS_PREFS_FIELDS_FONT", QFont::Bold},
}};

std::string sizeKey(DisplayFontsPage::Use use)
{
    return std::string(kRows[use].nameKey) + "Size";
}

QString sizeText(double points)
{
    return QString::number(points);
}

} // namespace

DisplayFontsPage::DisplayFontsPage()
{
    for (int use = 0; use < kUses; ++use) {
        auto* group = new QGroupBox(qLocalString(kRows[use].title));
        auto* row = new QHBoxLayout(group);
        m_fonts[use].example = new QLabel;
        m_fonts[use].example->setMinimumHeight(m_fonts[use].example->fontMetrics().height() * 2);
        // A large font's example goes on in more lines, as tall as they are, beside a button still in view.
        m_fonts[use].example->setWordWrap(true);
        auto* choose = new QPushButton(qLocalString("IDS_PREFS_CHOOSE_FONT"));
        ActionRerouter::ignore(*choose); // A font chosen is told; a cancelled dialog changes nothing.
        row->addWidget(m_fonts[use].example, 1);
        row->addWidget(choose);
        connect(choose, &QPushButton::clicked, this, [this, use] { askForFont(static_cast<Use>(use)); });
        column().addWidget(group);
    }
    column().addStretch();
}

void DisplayFontsPage::load()
{
    PreferenceDomain& preferences = PreferenceDomain::application();
    for (int use = 0; use < kUses; ++use) {
        const auto which = static_cast<Use>(use);
        const QString name = preferences.string(kRows[use].nameKey);
        const QString size = preferences.string(sizeKey(which));
        if (name.isEmpty() || size.toDouble() <= 0) {
            show(which, QApplication::font().family(), sizeText(QApplication::font().pointSizeF()));
            continue;
        }
        // What the windows show, which for a font that this machine doesn't have is the system's.
        const QString installed = InstalledFontName(name);
        show(which, installed.isEmpty() ? QApplication::font().family() : installed, size);
    }
}

void DisplayFontsPage::setDefaults()
{
    for (int use = 0; use < kUses; ++use)
        show(static_cast<Use>(use), QApplication::font().family(),
             sizeText(QApplication::font().pointSizeF()));
}

bool DisplayFontsPage::save()
{
    QVariantMap values;
    for (int use = 0; use < kUses; ++use) {
        values[kRows[use].nameKey] = m_fonts[use].name;
        values[QString::fromStdString(sizeKey(static_cast<Use>(use)))] = m_fonts[use].size;
    }
    PreferenceDomain::application().setValues(values);
    return true;
}

void DisplayFontsPage::chooseFont(Use use, const QFont& font)
{
    // The labels keep the face chosen; the other two, whose text shows bold and italics of its own, the
    // family.
    show(use, use == Fields ? FontFaceName(font) : font.family(),
         QString::number(static_cast<int>(font.pointSizeF())));
    emit edited();
}

void DisplayFontsPage::show(Use use, const QString& name, const QString& size)
{
    Shown& shown = m_fonts[use];
    shown.name = name;
    shown.size = size;
    shown.example->setFont(FontNamed(name, size.toDouble(), kRows[use].weight));
    shown.example->setText(qLocalString("IDS_PREFS_FONT_EXAMPLE", name, size));
}

void DisplayFontsPage::askForFont(Use use)
{
    // On the face that is shown, of the family that it is: an alias such as Sans Serif lists no bold face, so
    // that the labels' would open on another, and OK would take that.
    const QFont shown = m_fonts[use].example->font();
    const QFontInfo face(shown);
    QFont initial = shown;
    if (!face.styleName().isEmpty())
        initial = QFontDatabase::font(face.family(), face.styleName(), face.pointSize());
    else
        initial.setFamily(face.family());
    initial.setPointSizeF(shown.pointSizeF());
    bool chosen = false;
    const QFont font =
        QFontDialog::getFont(&chosen, initial, this, qLocalString(kRows[use].title).remove('&'));
    if (chosen)
        chooseFont(use, font);
}
