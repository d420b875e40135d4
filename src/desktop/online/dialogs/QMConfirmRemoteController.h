#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// A dialog that tells how many references an online search has found, and asks which of them to retrieve.
class QMConfirmRemoteController : public QDialog {
public:
    // The hits from 1 to `last` can be had.
    QMConfirmRemoteController(QWidget* parent, int last, int found, bool canDiscard);

    int from() const;
    int through() const;
    // Whether the references that were retrieved before are to go.
    bool discards() const;

    void accept() override;

private:
    QLineEdit* makeNumberField(int value);

    int m_last;
    QLineEdit *m_from, *m_through;
    QCheckBox* m_discard;
};
