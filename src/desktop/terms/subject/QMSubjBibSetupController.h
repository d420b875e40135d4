#pragma once

#include "bibstyle/BibStyleRec.h"
#include "desktop/terms/subject/SubjectBibController.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

// The layout of a subject bibliography: the references' order, indent and numbering, the look of the terms,
// and the page. It edits a copy; OK hands it to the controller and marks the style as edited, and Cancel
// changes nothing.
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

private:
    QWidget* referencesTab();
    QWidget* termsTab();
    QWidget* pageTab();
    QCheckBox* addCheck(const char* name, const char* title);
    void load(const SubjectBibController::Settings& settings, const Orvane::BibFmtRec& format);
    void save();

    SubjectBibController& m_controller;
    QTabWidget* m_tabs;
    std::map<std::string, QCheckBox*, std::less<>> m_checks;
    QLineEdit* m_title = nullptr;
    QButtonGroup* m_sortOrder = nullptr;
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
