#include "desktop/shell/attachments/RenameAttachmentController.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/CPath.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TextCase.h"
#include "sharedkit/QMHelpContext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Orvane::EqualsIgnoringCase;

namespace {

constexpr const char* kTitle = "IDS_RENAMEATTACHMENT_TITLE";
constexpr std::wstring_view kForbiddenCharacters = L"\\/:*?\"<>|";
constexpr int kNameFieldWidth = 340;

bool isInvalidFilenameFormat(std::wstring_view name)
{
    return name.empty() || name == L"." || name == L".." || std::ranges::any_of(name, [](wchar_t c) {
               return c < L' ' || kForbiddenCharacters.find(c) != std::wstring_view::npos;
           });
}

std::wstring extensionOf(const CPath& name)
{
    return name.copy_unicode_item(CPath::item_dot_extension);
}

} // namespace

RenameAttachmentController::RenameAttachmentController(std::wstring filename,
                                                       std::vector<std::wstring> takenNames, int maxLength,
                                                       QWidget* parent)
    : QDialog(parent),
      m_originalFilename(std::move(filename)),
      m_takenNames(std::move(takenNames)),
      m_maxLength(maxLength),
      m_newFilenameField(new QLineEdit(ToQString(m_originalFilename)))
{
    setWindowTitle(qLocalString(kTitle));
    setWindowModality(Qt::WindowModal);
    QMHelpContext::setSecretIdentity(this, "Rename Attachment");

    auto* oldFilename = new QLabel(ToQString(m_originalFilename));
    oldFilename->setTextFormat(Qt::PlainText);
    oldFilename->setWordWrap(true);
    m_newFilenameField->setMinimumWidth(kNameFieldWidth);
    m_newFilenameField->selectAll();

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, [] { QMHelpContext::shared().onHelpbutton(); });
    connect(m_newFilenameField, &QLineEdit::textChanged, this, [this, ok](const QString& text) {
        const std::wstring name = text.trimmed().toStdWString();
        ok->setEnabled(!name.empty() && !EqualsIgnoringCase(name, m_originalFilename));
    });

    auto* form = new QFormLayout(this);
    form->addRow(qLocalString("Current name:"), oldFilename);
    form->addRow(qLocalString("&New name:"), m_newFilenameField);
    form->addRow(buttons);
}

void RenameAttachmentController::accept()
{
    std::wstring name = m_newFilenameField->text().trimmed().toStdWString();
    if (!checkFilename(name))
        return;
    m_newFilename = std::move(name);
    QDialog::accept();
}

bool RenameAttachmentController::checkFilename(std::wstring& name)
{
    if (isInvalidFilenameFormat(name))
        return refuse(wLocalString("IDS_RENAMEATTACHMENT_INVALID_FILENAME", name));
    if (extensionOf(name).empty())
        name += extensionOf(m_originalFilename);

    const auto isSame = [&](const std::wstring& other) { return EqualsIgnoringCase(name, other); };
    if (!isExpectedFileExtension(name))
        return false;
    if (isSame(m_originalFilename) || std::ranges::any_of(m_takenNames, isSame))
        return refuse(wLocalString("IDS_RENAMEATTACHMENT_DUPLICATE_FILENAME", name));
    if (std::ssize(Common::ToUTF8(name)) > m_maxLength)
        return refuse(wLocalString("IDS_RENAMEATTACHMENT_LONG_FILENAME"));
    return true;
}

bool RenameAttachmentController::isExpectedFileExtension(const std::wstring& name)
{
    const std::wstring before = extensionOf(m_originalFilename), after = extensionOf(name);
    return EqualsIgnoringCase(before, after) ||
           PresentAlert({.text = wLocalString("IDS_RENAMEATTACHMENT_CHANGEEXTENSION", before, after),
                         .buttons = {wLocalString("OK"), wLocalString("Cancel")},
                         .title = wLocalString(kTitle),
                         .parent = this})
                   .button == 0;
}

bool RenameAttachmentController::refuse(std::wstring reason)
{
    PresentAlert({.text = std::move(reason), .title = wLocalString(kTitle), .parent = this});
    return false;
}
