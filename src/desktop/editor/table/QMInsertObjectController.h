#pragma once

#include "foundation/files/CPath.h"

#include <QDialog>

class QLineEdit;

// A dialog that asks for the file that is to become a reference's figure: the user types its path, or chooses
// it.
class QMInsertObjectController : public QDialog {
    Q_OBJECT

public:
    explicit QMInsertObjectController(QWidget* parent);

    const CPath& getChosenFilename() const { return m_chosenFilename; }

    void accept() override;

private:
    void onChooseFileButton();

    QLineEdit* m_path;
    CPath m_chosenFilename;
};
