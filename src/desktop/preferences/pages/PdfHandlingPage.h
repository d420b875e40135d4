#pragma once

#include "desktop/preferences/PreferencePage.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;

// How attached PDFs are renamed, and the folder from which PDFs are imported as they arrive.
class PdfHandlingPage : public PreferencePage {
    Q_OBJECT

public:
    static constexpr int kCustomScheme = 5;

    PdfHandlingPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    int scheme() const;
    QCheckBox& autoImportBox() const { return *m_autoImport; }
    QLineEdit& folderField() const { return *m_folder; }
    QString customText() const;
    // As clicking the row does; the custom one asks for its fields.
    void chooseScheme(int scheme);

private:
    void show(int scheme, const std::wstring& custom, bool autoImport, const QString& folder);
    void schemeChosen(int scheme);
    void askForCustomFields();
    void setCustomText();
    // False when the user chose none.
    bool chooseFolder();
    bool hasValidFolder() const;

    QButtonGroup* m_schemes;
    QLabel* m_customText;
    QCheckBox* m_autoImport;
    QLineEdit* m_folder;
    std::wstring m_customSpec;
    int m_lastOtherScheme = 0;
};
