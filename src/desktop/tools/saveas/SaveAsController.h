#pragma once

#include "desktop/content/files/ContentKind.h"
#include "foundation/files/CPath.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// A dialog that asks only for a name under which to save a style, filter or connection file, which always
// goes into the user's folder of its kind: the folder that ships with the application never takes a changed
// file.
//
//     SaveAsController sheet(TraitsOf(ContentKind::Filter), path, window);
//     if (sheet.exec() == QDialog::Accepted)
//         save(sheet.fileURL());
class SaveAsController : public QDialog {
public:
    // `current` is the file's path, empty for one never saved.
    SaveAsController(const ContentKindTraits& kind, const CPath& current, QWidget* parent);

    // In the user's folder, which this makes; empty while the name is.
    CPath fileURL() const;
    QString extension() const;
    CPath defaultContentFilePath() const;
    CPath customContentFilePath() const;
    bool isAllowedCustomPath() const;

    void accept() override;

private:
    bool confirmReplacing(const CPath& target);

    const ContentKindTraits& m_kind;
    QLineEdit* m_name;
    QPushButton* m_ok;
};
