/*
 * Builds the frame of a group dialog in two steps: the constructor makes the name field, and
 * setContents adds the derived class's widgets and then the buttons. From then on each change of
 * the name decides anew whether OK is enabled, from the name and from the derived class's
 * isDefinitionValid. The OK button doesn't exist before setContents, so setOkTitle and
 * updateButtons must come after it.
 */
#include "desktop/search/editors/GroupEditorDialog.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/DefaultButton.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kSectionGap = 10;

} // namespace

GroupEditorDialog::GroupEditorDialog(const char* title, QWidget* parent)
    : QDialog(parent), m_layout(new QVBoxLayout(this)), m_name(new QLineEdit)
{
    setWindowTitle(qLocalString(title));
    setWindowModality(Qt::WindowModal);
    QMHelpContext::setSecretIdentity(this, title);

    auto* form = new QFormLayout;
    form->addRow(qLocalString("Group &Name:"), m_name);
    m_layout->setSpacing(kSectionGap);
    m_layout->addLayout(form);
    m_name->setFocus();
}

std::wstring GroupEditorDialog::groupName() const
{
    return m_name->text().toStdWString();
}

void GroupEditorDialog::setContents(std::initializer_list<QWidget*> contents)
{
    for (QWidget* widget : contents)
        m_layout->addWidget(widget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_layout->addWidget(buttons);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    MakeDefaultButton(*m_ok);

    // Connected here and not in the constructor, as updateButtons needs both m_ok and the derived
    // class's isDefinitionValid.
    connect(m_name, &QLineEdit::textChanged, this, &GroupEditorDialog::updateButtons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QWidget* GroupEditorDialog::nameField() const
{
    return m_name;
}

void GroupEditorDialog::setGroupName(const std::wstring& name)
{
    // A text that differs from the present one also sends textChanged, and so updates OK.
    m_name->setText(ToQString(name));
    m_name->selectAll();
}

void GroupEditorDialog::setOkTitle(const QString& title)
{
    m_ok->setText(title);
}

void GroupEditorDialog::updateButtons()
{
    m_ok->setEnabled(validateGroupName() && isDefinitionValid());
}

bool GroupEditorDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // Rows that come, go or grow cause a layout request. The base class handles it first, and then
    // the height follows the new size hint while the width stays as the user left it.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        resize(width(), sizeHint().height());
    return handled;
}

bool GroupEditorDialog::validateGroupName() const
{
    // Blanks alone don't make a name, though groupName answers the text with its blanks.
    return !m_name->text().trimmed().isEmpty();
}
