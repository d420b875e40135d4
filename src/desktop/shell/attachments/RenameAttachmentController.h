#pragma once

#include <QDialog>

class QLineEdit;

// A dialog that asks for a new name for one attached file, and stays open until it has a usable one. It
// renames nothing.
class RenameAttachmentController : public QDialog {
    Q_OBJECT

public:
    // `takenNames` are those of the reference's attachments; `maxLength` is in bytes of UTF-8.
    RenameAttachmentController(std::wstring filename, std::vector<std::wstring> takenNames, int maxLength,
                               QWidget* parent);

    // Trimmed, and with the old extension if none was typed.
    const std::wstring& getNewFilename() const { return m_newFilename; }

    void accept() override;

private:
    // Tells the user what is wrong with it.
    bool checkFilename(std::wstring& name);
    bool isExpectedFileExtension(const std::wstring& name);
    bool refuse(std::wstring reason);

    std::wstring m_originalFilename;
    std::vector<std::wstring> m_takenNames;
    int m_maxLength;
    std::wstring m_newFilename;
    QLineEdit* m_newFilenameField;
};
