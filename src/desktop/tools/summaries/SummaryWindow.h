#pragma once

#include "desktop/tools/summaries/Summaries.h"

#include <QDialog>

// Figures of a reference or a library, read-only, with a button that copies them as text.
class SummaryWindow : public QDialog {
public:
    SummaryWindow(const QString& title, std::vector<SummaryLine> lines, QWidget* parent);

    void copy() const;

private:
    std::vector<SummaryLine> m_lines;
};
