#pragma once

#include "citation/Citation.h"

#include <QTabWidget>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QFormLayout;
class QLineEdit;
class RecordPreview;

// The parts of one citation that the user can change, and on a second tab its record.
class CitationEditor : public QTabWidget {
    Q_OBJECT

public:
    CitationEditor();

    // Null for none.
    void display(const WT::Citation* citation);

signals:
    void edited(const WT::Citation& citation);

private:
    void addTextRow(const QString& label, std::wstring WT::Citation::* text);
    void addExclusion(QHBoxLayout* row, const QString& title, bool WT::Citation::* flag);
    void updatePreview();

    WT::Citation m_citation;
    QFormLayout* m_form;
    QComboBox* m_format; // Null for the online library, which has the exclusions alone.
    std::vector<std::pair<QCheckBox*, bool WT::Citation::*>> m_exclusions;
    std::vector<std::pair<QLineEdit*, std::wstring WT::Citation::*>> m_textFields;
    QLineEdit* m_note;
    RecordPreview* m_preview;
};
