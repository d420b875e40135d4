#pragma once

#include "services/IPdfCollection.h"

#include <QDialog>

#include <array>

class QComboBox;

// A dialog that asks for up to three fields after which PDFs are to be named. The preferences keep them as a
// field specification: their ids in decimal, each followed by a space.
class PdfRenameOptionsDialogController : public QDialog {
    Q_OBJECT

public:
    PdfRenameOptionsDialogController(std::wstring_view fieldSpec, QWidget* parent);

    // Without the gaps, and each field once.
    std::wstring getFieldSpec() const;

    // For the Rename PDFs command: begins with the last choice, and remembers the new one.
    static std::optional<Quillmark::RenameOptions> askForManualRename(QWidget* parent);

    static std::vector<Field> parseFieldSpecString(std::wstring_view fieldSpec);
    static std::wstring buildFieldSpecString(std::span<const Field> fields);
    // The names of the fields, for the preferences window.
    static std::wstring buildFieldSpecDisplayText(std::wstring_view fieldSpec);

private:
    static constexpr std::size_t kMaxFields = 3;

    std::array<QComboBox*, kMaxFields> m_popups{};
};
