#pragma once

#include "bibstyle/BibStyleRec.h"
#include "desktop/terms/subject/SubjectBibController.h"
#include "foundation/search/SortSpec.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class StylePopup;
class TemplateField;

// A dialog that sets the layout of a subject bibliography: its output style, the references' order, start and
// end, indent and numbering, the look of the terms, and the page. It edits a copy; OK hands it to the
// controller with the style chosen and marks the style as edited, and Cancel changes nothing, the style
// neither.
class QMSubjBibSetupController : public QDialog {
    Q_OBJECT

public:
    QMSubjBibSetupController(SubjectBibController& controller, QWidget* parent);

    QTabWidget& tabs() const { return *m_tabs; }
    // Controls by their settings' names, for tests.
    QCheckBox& check(std::string_view name) const;
    QSpinBox& startingNumber() const { return *m_startingNumber; }
    QDoubleSpinBox& margin(int side) const { return *m_margins.at(side); }
    QButtonGroup& termOrder() const { return *m_termOrder; }
    StylePopup& style() const { return *m_style; }
    QButtonGroup& sortOrder() const { return *m_sortOrder; }
    const SortSpec& ownSortOrder() const { return m_SortSpec; }
    QLabel& sortText() const { return *m_sortText; }
    TemplateField& startTemplate() const { return *m_startText; }
    TemplateField& endTemplate() const { return *m_endText; }
    // Edits the fields of the order of one's own.
    void doSortDialog();

private:
    QWidget* referencesTab();
    QWidget* bibliographyTab();
    QWidget* termsTab();
    QWidget* pageTab();
    QCheckBox* addCheck(const char* name, const char* title);
    void load(const SubjectBibController::Settings& settings, const Orvane::BibFmtRec& format);
    // The controls that show the style's own layout.
    void loadStyle(const Orvane::BibFmtRec& format);
    void onStylePopup(int index);
    void showSortKeys();
    void save();

    SubjectBibController& m_controller;
    QTabWidget* m_tabs;
    std::map<std::string, QCheckBox*, std::less<>> m_checks;
    QLineEdit* m_title = nullptr;
    StylePopup* m_style = nullptr;
    Orvane::BibStyleRec m_shownStyle; // The style chosen, as it was read.
    QString m_shownStyleName;
    QButtonGroup* m_sortOrder = nullptr;
    SortSpec m_SortSpec;
    QLabel* m_sortText = nullptr;
    TemplateField* m_startText = nullptr;
    TemplateField* m_endText = nullptr;
    Orvane::Groups m_loadedStart;
    Orvane::Groups m_loadedEnd;
    QComboBox* m_indent = nullptr;
    QSpinBox* m_startingNumber = nullptr;
    QButtonGroup* m_termsOnly = nullptr;
    QButtonGroup* m_recordsWhere = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_suffix = nullptr;
    QButtonGroup* m_termOrder = nullptr;
    QFontComboBox* m_font = nullptr;
    std::pair<std::wstring, QString> m_shownFont; // The setting, and the family that stands for it.
    QComboBox* m_fontSize = nullptr;
    QSpinBox* m_firstPageNumber = nullptr;
    QComboBox* m_location = nullptr;
    QComboBox* m_alignment = nullptr;
    std::vector<QDoubleSpinBox*> m_margins; // Left, right, top, bottom.
};
