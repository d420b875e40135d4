#include "desktop/shell/attachments/PdfRenameOptionsDialogController.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "gateway/FieldNames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr const char* kFieldList = "Rename PDFs";
constexpr const char* kPopupLabels[] = {"&First:", "&Second:", "&Third:"};

} // namespace

PdfRenameOptionsDialogController::PdfRenameOptionsDialogController(std::wstring_view fieldSpec,
                                                                   QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(qLocalString("IDS_RENAMEPDFS_TITLE"));
    setWindowModality(Qt::WindowModal);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto checkOkButtonState = [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!getFieldSpec().empty());
    };

    auto* form = new QFormLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    form->addRow(new QLabel(qLocalString("IDS_RENAMEPDFS_PROMPT")));
    std::vector<Field> fields = parseFieldSpecString(fieldSpec);
    fields.resize(kMaxFields, Field::None);
    for (std::size_t index = 0; index < kMaxFields; ++index) {
        m_popups[index] = new QComboBox;
        LoadSpecialFieldsIntoPopup(*m_popups[index], kFieldList, fields[index], "None");
        connect(m_popups[index], &QComboBox::currentIndexChanged, this, checkOkButtonState);
        form->addRow(qLocalString(kPopupLabels[index]), m_popups[index]);
    }
    form->addRow(buttons);
    checkOkButtonState();
}

std::wstring PdfRenameOptionsDialogController::getFieldSpec() const
{
    std::vector<Field> fields;
    for (const QComboBox* popup : m_popups) {
        const Field field = SelectedField(*popup);
        if (field != Field::None && std::ranges::find(fields, field) == fields.end())
            fields.push_back(field);
    }
    return buildFieldSpecString(fields);
}

std::optional<Quillmark::RenameOptions> PdfRenameOptionsDialogController::askForManualRename(QWidget* parent)
{
    auto& remembered = Common::Preferences::strPdfManualRenameFields;
    PdfRenameOptionsDialogController dialog(remembered.value(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const std::wstring fieldSpec = dialog.getFieldSpec();
    remembered = fieldSpec;
    return {{Quillmark::RenameOptions::Scheme::Custom, parseFieldSpecString(fieldSpec)}};
}

std::vector<Field> PdfRenameOptionsDialogController::parseFieldSpecString(std::wstring_view fieldSpec)
{
    const std::wstring tidy = Common::CollapseSpaces(fieldSpec);
    auto pieces = Common::Split(tidy, L' ');
    pieces.resize(std::min(pieces.size(), kMaxFields));
    std::vector<Field> fields;
    for (const std::wstring_view piece : pieces) {
        const auto id = Common::ParseInteger(piece);
        if (!id)
            break;
        if (*id != 0)
            fields.push_back(static_cast<Field>(*id));
    }
    return fields;
}

std::wstring PdfRenameOptionsDialogController::buildFieldSpecString(std::span<const Field> fields)
{
    std::wstring fieldSpec;
    for (const Field field : fields.first(std::min(fields.size(), kMaxFields)))
        fieldSpec += std::to_wstring(static_cast<int>(field)) + L' ';
    return fieldSpec;
}

std::wstring PdfRenameOptionsDialogController::buildFieldSpecDisplayText(std::wstring_view fieldSpec)
{
    std::vector<std::wstring> names;
    for (const Field field : parseFieldSpecString(fieldSpec))
        names.push_back(GetFieldName(field, kFieldList));
    return Common::Join(names, L" + \n");
}
