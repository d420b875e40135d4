#pragma once

#include "addin/dialogs/CModalDialog.h"
#include "addin/document/IDocument.h"

class CBibliographyLayoutPage;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// Configure Bibliography: output style, delimiters, links and layout of one document, and with the online
// library, whose ribbon has no such switch, whether live formatting is on. It stores nothing.
class CFormatBibliographyDlg : public CModalDialog {
public:
    // Whether the user may turn to another open document.
    enum class Documents { OnlyThis, All };

    CFormatBibliographyDlg(WT::DocumentPtr document, WT::LayoutSpec layout, Documents documents);

    // After Ok.
    const WT::DocumentPtr& document() const { return m_document; }
    const WT::LayoutSpec& layoutSpec() const { return m_layout; }
    // Its switch acts at once, so this holds after Cancel as well.
    const WT::LiveFormatSpec& liveFormatSpec() const { return m_live; }
    std::wstring leftDelimiter() const;
    std::wstring rightDelimiter() const;

private:
    QWidget* makeFormatPage();
    QWidget* makeLivePage();
    void showLiveFormatting();
    void LoadDialogData() override;
    bool SaveDialogData() override;
    int GetHelpID() const override;
    void showLayout();
    void OnChangeDocument(int index);
    void onFormatClickBrowseButton();
    void selectStyle(const std::wstring& name);
    bool refuse(int tab, QWidget* control);

    WT::DocumentPtr m_document;
    WT::LayoutSpec m_layout;
    WT::LiveFormatSpec m_live;
    std::vector<Word::DocumentPtr> m_documents; // Two may have the same name.
    std::vector<std::wstring> m_styles;

    QTabWidget* m_tabs;
    QComboBox* m_documentPopUp;
    QComboBox* m_stylePopUp;
    QLineEdit* m_leftDelimiter;
    QLineEdit* m_rightDelimiter;
    QCheckBox* m_hyperlinksEnabled;
    QCheckBox* m_hyperlinksVisible;
    CBibliographyLayoutPage* m_layoutPage;
    // On the page of live formatting, where there is one.
    QLabel* m_liveStatus = nullptr;
    QPushButton* m_liveChangeStatus = nullptr;
};
