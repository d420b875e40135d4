/*
 * Declares the page for duplicates, whose widgets hold the unsaved choices between load and save.
 */
#pragma once

#include "desktop/preferences/PreferencePage.h"
#include "services/IPrefsService.h"

class QCheckBox;
class QListWidget;
class QRadioButton;

// What makes two references duplicates.
class DuplicatesPage : public PreferencePage {
    Q_OBJECT

public:
    DuplicatesPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    QListWidget& fieldsList() const { return *m_fields; }
    QRadioButton& exactButton() const { return *m_exact; }

private:
    // Replaces what all the widgets show, without storing anything.
    void show(const Quillmark::FindDuplicatesSpec& spec, bool automatic);

    // Exclusive with m_ignoreSpacing, which is the one that save reads.
    QRadioButton* m_exact;
    QRadioButton* m_ignoreSpacing;
    QListWidget* m_fields;
    QCheckBox* m_automatic;
};
