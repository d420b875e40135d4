#pragma once

#include "desktop/preferences/PreferencePage.h"

#include <array>

class QCheckBox;
class QLineEdit;

// Where Find Full Text looks: the links service, DOIs, PubMed and an OpenURL resolver; the page to sign in
// at first; and whether it looks after each import.
class FindFullTextPage : public PreferencePage {
    Q_OBJECT

public:
    FindFullTextPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    QCheckBox& source(int index) const { return *m_sources[index]; }
    QLineEdit& resolverField() const { return *m_resolver; }
    QLineEdit& signInField() const { return *m_signIn; }
    QCheckBox& afterImportBox() const { return *m_afterImport; }

private:
    std::array<QCheckBox*, 4> m_sources;
    QLineEdit* m_resolver;
    QLineEdit* m_signIn;
    QCheckBox* m_afterImport;
};
