#include "desktop/terms/QMTLNameController.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

QMTLNameController::QMTLNameController(CBasePtr<Quillmark::ITermLists> lists, const QString& oldName,
                                       QWidget* parent)
    : QDialog(parent),
      m_lists(std::move(lists)),
      m_name(new QLineEdit(oldName)),
      m_journalList(new QCheckBox(qLocalString("&Journal list, with abbreviations")))
{
    setWindowTitle(qLocalString(oldName.isEmpty() ? "New Term List" : "Rename Term List"));
    auto* layout = new QFormLayout(this);
    m_name->setMinimumWidth(m_name->fontMetrics().averageCharWidth() * 36);
    layout->addRow(qLocalString("List &name:"), m_name);
    layout->addRow(QString(), m_journalList);
    m_journalList->setVisible(oldName.isEmpty());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addRow(buttons);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_name, &QLineEdit::textChanged, this, &QMTLNameController::setControlState);
}

QString QMTLNameController::newListName() const
{
    return m_name->text().trimmed();
}

bool QMTLNameController::isJournalList() const
{
    // Asked once the dialog has closed, when nothing in it is visible: the box is hidden only for a rename.
    return !m_journalList->isHidden() && m_journalList->isChecked();
}

void QMTLNameController::setControlState()
{
    const QString name = newListName();
    // A name is one line, without tabs, as the library keeps it: a paste of lines would be refused there.
    bool fit = !name.isEmpty() && !name.contains('\t') && !name.contains('\r') && !name.contains('\n');
    if (static_cast<std::size_t>(name.size()) > Quillmark::ITermLists::kMaxNameLength) {
        fit = false;
        PresentAlert({.text = wLocalString("Length of Term has exceeded Maximum characters allowed."),
                      .parent = this});
    } else if (fit && m_lists) {
        // Named as the library compares names, which would refuse it: in any case, and its accents typed as
        // letters or as combining marks alike. Also the list being renamed: its own name changes nothing.
        fit = !m_lists->GetListByName(name.toStdString());
    }
    m_ok->setEnabled(fit);
}
