#include "desktop/editor/table/QMInsertObjectController.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kPathFieldWidth = 340;

} // namespace

QMInsertObjectController::QMInsertObjectController(QWidget* parent) : QDialog(parent), m_path(new QLineEdit)
{
    setWindowTitle(qLocalString("Attach Figure"));
    setWindowModality(Qt::ApplicationModal);
    m_path->setMinimumWidth(kPathFieldWidth);
    auto* label = new QLabel(qLocalString("&Picture file:"));
    label->setBuddy(m_path);
    auto* choose = new QPushButton(qLocalString("Choose &File..."));
    choose->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_path, 1, 0);
    grid->addWidget(choose, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);

    connect(m_path, &QLineEdit::textChanged, ok,
            [ok](const QString& path) { ok->setEnabled(!path.isEmpty()); });
    connect(choose, &QPushButton::clicked, this, &QMInsertObjectController::onChooseFileButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QMInsertObjectController::accept()
{
    const CPath typed(m_path->text());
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
        QDialog::accept();
    }
}
