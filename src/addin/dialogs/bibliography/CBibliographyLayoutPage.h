#pragma once

#include "citation/DocumentSettings.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QTextEdit;

// The bibliography's font, title, first number, indents and spacing.
class CBibliographyLayoutPage : public QWidget {
public:
    CBibliographyLayoutPage();

    void load(const WT::LayoutSpec& layout);
    // Tells the user of the first value that can't be used, and answers with its control; null for none.
    QWidget* findInvalidControl();
    // `layout` is the one that was loaded.
    void store(WT::LayoutSpec& layout) const;

private:
    void updateTitleFont();
    void onLayoutClickTextFormatButton();

    QComboBox* m_font;
    QComboBox* m_size;
    QTextEdit* m_title;
    QLineEdit* m_startingNumber;
    QLineEdit* m_firstLineIndent;
    QLineEdit* m_hangingIndent;
    QComboBox* m_lineSpacing;
    QComboBox* m_spaceAfter;
};
