#pragma once

#include "services/ITermList.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// A dialog that adds terms to a list, or changes one. A journal list's entry has a full name and three
// abbreviations. New: Save adds what is typed and keeps the dialog open, OK adds it and closes. Edit: OK
// replaces the term in one step, so that a failure leaves the old one.
class QMNewTermController : public QDialog {
    Q_OBJECT

public:
    // An empty `editing` adds; `isReadOnly` keeps both buttons disabled.
    QMNewTermController(CBasePtr<Quillmark::ITermList> list, const Quillmark::Term& editing, bool isReadOnly,
                        QWidget* parent);

    // The row of the last term stored, if any.
    std::optional<int> termIndex() const { return m_index; }
    QLineEdit& field(int column) const { return *m_fields.at(column); }
    QPushButton& saveButton() const { return *m_save; }
    QPushButton& okButton() const { return *m_ok; }
    // Why OK is off, where it is for a term that the list holds already.
    QLabel& note() const { return *m_note; }

signals:
    // A term was stored; the window refreshes its table.
    void termsChanged();

private:
    Quillmark::Term typed() const;
    void fitTexts();
    void setControls();
    bool saveTerm();

    CBasePtr<Quillmark::ITermList> m_list;
    std::optional<Quillmark::Term> m_editing;
    bool m_isReadOnly;
    std::vector<QLineEdit*> m_fields;
    QPushButton* m_save;
    QPushButton* m_ok;
    QLabel* m_note;
    std::optional<int> m_index;
};
