#pragma once

#include "foundation/text/CStyledString.h"

#include <QWidget>

class QComboBox;
class QTextEdit;
class QToolButton;

// A text to put into fields, with buttons for its character styles that show the style at the caret, and a
// menu that inserts a tab or a line break. Line breaks are carriage returns, as in fields.
class StyledTextEntry : public QWidget {
    Q_OBJECT

public:
    explicit StyledTextEntry(QWidget* parent = nullptr);

    QTextEdit& textView() const { return *m_text; }
    CStyledString text() const;
    bool isEmpty() const;
    void setEditable(bool editable);

signals:
    void textChanged();

private:
    QToolButton* addStyleButton(const char* title, const char* name, std::uint16_t face);
    void applyFace(std::uint16_t face, bool on);
    void makePlain();
    void reflectStyle();
    void insertSpecial(int index);

    QTextEdit* m_text;
    std::vector<std::pair<QToolButton*, std::uint16_t>> m_faces;
    QToolButton* m_plain;
    QComboBox* m_insertSpecial;
};
