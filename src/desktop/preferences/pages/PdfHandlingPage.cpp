/*
 * Edits how imported PDFs are renamed and which folder is watched for automatic import. The
 * renaming scheme is the id of the checked radio button, and the custom one also needs a field
 * spec, which a dialog supplies and m_customSpec holds until save. Clicks run through
 * schemeChosen, which may open that dialog and return to the previous scheme if it is cancelled.
 * Automatic import needs an existing folder, which is checked both when the box is clicked and
 * when the page is saved.
 */
#include "desktop/preferences/pages/PdfHandlingPage.h"

#include "desktop/shell/attachments/PdfRenameOptionsDialogController.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CPath.h"
#include "foundation/files/FilePanel.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/RadioColumn.h"
#include "widgets/forms/WrappingCheckBox.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Common::Preferences;

namespace {

// The index is the button's id and the number stored in the preference, so a new scheme put in the
// middle would change the meaning of stored values. The custom scheme has to stay last, at
// kCustomScheme.
constexpr std::array<const char*, PdfHandlingPage::kCustomScheme + 1> kSchemes = {
    "IDS_PREFS_RENAME_KEEP",        "IDS_PREFS_RENAME_AUTHOR_TITLE",
    "IDS_PREFS_RENAME_AUTHOR_YEAR", "IDS_PREFS_RENAME_AUTHOR_YEAR_TITLE",
    "IDS_PREFS_RENAME_TITLE",       "IDS_PREFS_RENAME_CUSTOM"};

// Makes a stored number safe to look a button up with: -1 or anything above kCustomScheme becomes
// 0, the scheme that keeps the name. Without it, button() would return null in show.
int normalised(int scheme)
{
    return scheme >= 0 && scheme <= PdfHandlingPage::kCustomScheme ? scheme : 0;
}

} // namespace

PdfHandlingPage::PdfHandlingPage()
    : m_schemes(new QButtonGroup(this)),
      m_customText(new QLabel),
      m_autoImport(new WrappingCheckBox(qLocalString("IDS_PREFS_AUTO_IMPORT"))),
      m_folder(new QLineEdit)
{
    auto* renaming = new QGroupBox(qLocalString("IDS_PREFS_RENAME_PDFS"));
    auto* rows = new QVBoxLayout(renaming);
    for (int scheme = 0; scheme < std::ssize(kSchemes); ++scheme) {
        auto* button = new QRadioButton(qLocalString(kSchemes[scheme]));
        m_schemes->addButton(button, scheme);
        rows->addWidget(button);
    }
    m_customText->setIndent(24);
    m_customText->setTextFormat(Qt::PlainText);
    rows->addWidget(m_customText);
    LetTheKeyboardChoose(*m_schemes);
    // Emitted for clicks but not for setChecked, so loading a page with the custom scheme doesn't
    // open the dialog.
    connect(m_schemes, &QButtonGroup::idClicked, this, &PdfHandlingPage::schemeChosen);

    auto* importing = new QGroupBox(qLocalString("IDS_PREFS_AUTO_IMPORT_GROUP"));
    auto* lines = new QVBoxLayout(importing);
    auto* choose = new QPushButton(qLocalString("C&hoose..."));
    ActionRerouter::ignore(*choose); // A folder chosen is told; a cancelled panel changes nothing.
    auto* folder = new QHBoxLayout;
    // The path can come only from the preference or the folder panel, not from typing.
    m_folder->setReadOnly(true);
    folder->addWidget(m_folder, 1);
    folder->addWidget(choose);
    lines->addWidget(m_autoImport);
    lines->addLayout(folder);
    connect(choose, &QPushButton::clicked, this, &PdfHandlingPage::chooseFolder);
    // Switching on without a usable folder asks for one at once, and a cancelled panel switches
    // the box off again. The handler listens to clicked, so neither show nor its own setChecked
    // sets it off.
    connect(m_autoImport, &QCheckBox::clicked, this, [this](bool on) {
        if (on && !hasValidFolder() && !chooseFolder())
            m_autoImport->setChecked(false);
    });

    column().addWidget(renaming);
    column().addWidget(importing);
    column().addStretch();
}

void PdfHandlingPage::load()
{
    show(nPdfAutoRenameOption, strPdfAutoRenameCustomOption, bPdfAutoImportEnabled,
         strPdfAutoImportFolder.qstring());
}

void PdfHandlingPage::setDefaults()
{
    show(nPdfAutoRenameOption.defaultValue(), strPdfAutoRenameCustomOption.defaultValue(),
         bPdfAutoImportEnabled.defaultValue(),
         QString::fromStdWString(strPdfAutoImportFolder.defaultValue()));
}

void PdfHandlingPage::show(int scheme, const std::wstring& custom, bool autoImport, const QString& folder)
{
    m_schemes->button(normalised(scheme))->setChecked(true);
    m_customSpec = custom;
    m_autoImport->setChecked(autoImport);
    m_folder->setText(folder);
    // The scheme to return to if the custom dialog is cancelled. A page that loads with the custom
    // scheme has no earlier one, so 0 stands in.
    m_lastOtherScheme = normalised(scheme) == kCustomScheme ? 0 : normalised(scheme);
    // Has to come last, as it reads both the checked button and m_customSpec.
    setCustomText();
}

bool PdfHandlingPage::save()
{
    // The folder matters only while automatic import is on; with it off, a missing or empty one is
    // stored without complaint.
    if (m_autoImport->isChecked() && !hasValidFolder()) {
        PresentAlert({.text = wLocalString("IDS_PREFS_AUTO_IMPORT_NO_FOLDER"), .parent = this});
        return false;
    }
    nPdfAutoRenameOption = scheme();
    strPdfAutoRenameCustomOption = std::wstring_view(m_customSpec);
    bPdfAutoImportEnabled = m_autoImport->isChecked();
    strPdfAutoImportFolder = m_folder->text();
    return true;
}

int PdfHandlingPage::scheme() const
{
    // The group gives -1 when no button is checked, which becomes 0 here.
    return std::max(m_schemes->checkedId(), 0);
}

QString PdfHandlingPage::customText() const
{
    return m_customText->text();
}

void PdfHandlingPage::chooseScheme(int scheme)
{
    // Acts as the user's click would, so the custom scheme opens its modal dialog before this
    // returns.
    m_schemes->button(scheme)->click();
}

void PdfHandlingPage::schemeChosen(int scheme)
{
    if (scheme == kCustomScheme)
        askForCustomFields();
    else
        m_lastOtherScheme = scheme;
    // After the dialog, which may have changed the spec or moved the choice back to another
    // scheme.
    setCustomText();
}

// Runs on each click of the custom row, even when it is already chosen, which is how an existing
// spec is edited. Cancelling then keeps the old spec and the custom scheme; only with no spec at
// all does the choice go back to m_lastOtherScheme.
void PdfHandlingPage::askForCustomFields()
{
    PdfRenameOptionsDialogController dialog(m_customSpec, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_customSpec = dialog.getFieldSpec();
        emit edited();
    } else if (m_customSpec.empty()) {
        // The keyboard goes back with the choice, after the arrow key that reached this row has moved it
        // here.
        QAbstractButton* before = m_schemes->button(m_lastOtherScheme);
        // Read before the choice moves. The window remembers its own focus widget, and if that
        // isn't one of these buttons the keyboard is left where it is.
        const bool hadKeyboard =
            m_schemes->buttons().contains(qobject_cast<QAbstractButton*>(window()->focusWidget()));
        // Emits no idClicked, so schemeChosen isn't entered a second time.
        before->setChecked(true);
        if (hadKeyboard)
            QMetaObject::invokeMethod(
                before, [before] { before->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    }
}

void PdfHandlingPage::setCustomText()
{
    m_customText->setText(scheme() == kCustomScheme
                              ? QString::fromStdWString(
                                    PdfRenameOptionsDialogController::buildFieldSpecDisplayText(m_customSpec))
                              : QString());
    m_customText->setVisible(scheme() == kCustomScheme);
}

// Returns false when the panel is cancelled, which the automatic import box uses to undo its
// click.
bool PdfHandlingPage::chooseFolder()
{
    const auto chosen = PresentFilePanel({.kind = FilePanel::Kind::Folder,
                                          .title = wLocalString("PDF Auto Import Folder"),
                                          .folder = m_folder->text().toStdWString()});
    if (!chosen)
        return false;
    m_folder->setText(chosen.path().qstring());
    emit edited();
    return true;
}

bool PdfHandlingPage::hasValidFolder() const
{
    // Looks at the disk on each call, so a folder removed since it was chosen is noticed at save.
    const CPath folder = m_folder->text().toStdWString();
    return !m_folder->text().isEmpty() && folder.exists() && folder.is_directory();
}
