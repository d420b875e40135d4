#pragma once

#include "desktop/preferences/PreferencePage.h"

#include <QFont>

#include <array>

class QLabel;

// The fonts of the reference list, of records and previews, and of the field labels in editors.
class DisplayFontsPage : public PreferencePage {
    Q_OBJECT

public:
    enum Use { Library, Display, Fields, kUses };

    DisplayFontsPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    // What the font dialog does with the user's choice.
    void chooseFont(Use use, const QFont& font);
    QString shownName(Use use) const { return m_fonts[use].name; }
    QString shownSize(Use use) const { return m_fonts[use].size; }

private:
    struct Shown {
        QString name, size;
        QLabel* example = nullptr;
    };

    void show(Use use, const QString& name, const QString& size);
    void askForFont(Use use);

    std::array<Shown, kUses> m_fonts{};
};
