/*
 * Builds login dialogs from one shared form with an explanation, rows and two buttons. The derived
 * constructors only add rows: addFact for text to read, addField for a credential to enter. Each
 * field is remembered in m_fields under its credential, from which text() reads it once the dialog
 * is accepted. Ok checks nothing, so empty entries are possible.
 */
#include "desktop/online/dialogs/LoginDialog.h"

#include "foundation/strings/LocalString.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

using Quillmark::IRemoteDatabase;

namespace {

constexpr int kWidth = 380;

// QLabel would otherwise guess the format and render text that looks like HTML. The labels also
// show text from elsewhere, such as the realm that a server names.
QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

LoginDialog::LoginDialog(QWidget* parent, const QString& title, const QString& explanation)
    : QDialog(parent), m_form(new QFormLayout)
{
    setWindowTitle(title);
    setMinimumWidth(kWidth);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel(explanation));
    // Still empty here. The rows that the derived constructors add later nevertheless appear
    // between the explanation and the buttons.
    layout->addLayout(m_form);
    layout->addWidget(buttons);
}

std::string LoginDialog::text(Credential kind) const
{
    // Throws std::out_of_range for a kind that has no field, such as Group in a
    // BasicAuthorizationController.
    return m_fields.at(kind)->text().toStdString();
}

void LoginDialog::addFact(std::string_view labelKey, const QString& text)
{
    if (!text.isEmpty())
        m_form->addRow(qLocalString(labelKey), plainLabel(text));
}

void LoginDialog::addField(Credential kind, bool enabled)
{
    auto* field = m_fields[kind] = new QLineEdit;
    if (kind != IRemoteDatabase::UserName)
        field->setEchoMode(QLineEdit::Password);
    m_form->addRow(qLocalString(kind == IRemoteDatabase::UserName   ? "&User name:"
                                : kind == IRemoteDatabase::Password ? "&Password:"
                                                                    : "&Group:"),
                   field);
    // A credential that isn't needed keeps its row, greyed out together with its label. The label
    // exists only after addRow, which also makes the field a child of the dialog. The first
    // enabled field then takes the focus: if only the password is needed, it goes there and not to
    // the user name.
    field->setEnabled(enabled);
    m_form->labelForField(field)->setEnabled(enabled);
    if (enabled && !focusWidget())
        field->setFocus();
}

QMRemotePasswordController::QMRemotePasswordController(QWidget* parent, const QString& connectionName,
                                                       int neededCredentials)
    : LoginDialog(parent, qLocalString("Log In"),
                  qLocalString("IDS_ONLINE_LOGIN_EXPLANATION", connectionName))
{
    for (const Credential kind :
         {IRemoteDatabase::UserName, IRemoteDatabase::Password, IRemoteDatabase::Group})
        addField(kind, neededCredentials & kind);
}

BasicAuthorizationController::BasicAuthorizationController(QWidget* parent, const QString& address,
                                                           const QString& realm)
    : LoginDialog(parent, qLocalString("Log In"), qLocalString("IDS_BASIC_AUTHORIZATION_EXPLANATION"))
{
    addFact("Server:", address);
    addFact("Realm:", realm);
    addField(IRemoteDatabase::UserName, true);
    addField(IRemoteDatabase::Password, true);
}
