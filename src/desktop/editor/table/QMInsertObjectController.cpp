/*
 * Lets the user name a picture file in one of two ways. A typed path is checked when OK is
 * pressed, while a file chosen in the panel closes the dialog at once. Both store the path in
 * m_chosenFilename before the dialog is accepted, so a caller should read it only after exec has
 * returned Accepted.
 */
#include "desktop/editor/table/QMInsertObjectController.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPathFieldWidth = 420;
constexpr QMargins kMargins(18, 16, 18, 16);
constexpr int kLabelGap = 6, kButtonsGap = 18;

} // namespace

QMInsertObjectController::QMInsertObjectController(QWidget* parent) : QDialog(parent), m_path(new QLineEdit)
{
    setWindowTitle(qLocalString("Attach Figure"));
    setWindowModality(Qt::ApplicationModal);
    m_path->setMinimumWidth(kPathFieldWidth);
    auto* label = new QLabel(qLocalString("&Picture file:"));
    label->setBuddy(m_path);
    auto* choose = new QPushButton(qLocalString("Choose &File..."));
    // Push buttons in a dialog are auto-default in Qt, and Enter could otherwise open the file
    // panel instead of pressing OK.
    choose->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // The path starts empty, and textChanged doesn't fire until it is edited.
    ok->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(kMargins);
    layout->setSpacing(kLabelGap);
    layout->addWidget(label);
    auto* file = new QHBoxLayout;
    file->addWidget(m_path, 1);
    file->addWidget(choose);
    layout->addLayout(file);
    layout->addSpacing(kButtonsGap);
    layout->addWidget(buttons);

    connect(m_path, &QLineEdit::textChanged, ok,
            [ok](const QString& path) { ok->setEnabled(!path.isEmpty()); });
    connect(choose, &QPushButton::clicked, this, &QMInsertObjectController::onChooseFileButton);
    // accept is virtual, so this runs the override below with its check of the path.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QMInsertObjectController::accept()
{
    const CPath typed(m_path->text());
    // For a missing file or a folder the dialog stays open, with the typed text there to be
    // corrected.
    if (!typed.exists() || typed.is_directory())
        return PresentError(wLocalString("IDS_INSERTOBJECT_FILENOTFOUND"), this);
    m_chosenFilename = typed;
    QDialog::accept();
}

void QMInsertObjectController::onChooseFileButton()
{
    if (const auto chosen =
            PresentFilePanel({.title = wLocalString("IDS_INSERTOBJECT_CHOOSEFILE"), .parent = this})) {
        m_chosenFilename = chosen.path();
        // The base method is called on purpose: the override would check the path field, which
        // this choice hasn't filled in.
        QDialog::accept();
    }
}
