/*
 * Builds the dialog that gathers a field, a search text, a replacement and the search options, and
 * turns them into one ChangeTextRequest. Choosing a field and typing a search text both lead to
 * enableChange, which decides whether Change can be pressed. Change ends in accept, which looks up
 * type names where the reference type was chosen and fills m_request only when both are known. The
 * caller reads request() after the dialog was accepted; after a cancel it holds what it held
 * before.
 */
#include "desktop/tools/text/QMChangeTextController.h"

#include "desktop/tools/fields/QMChangeMoveFieldsController.h"
#include "desktop/tools/fields/StyledTextEntry.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "gateway/FieldNames.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/DefaultButton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

QMChangeTextController::QMChangeTextController(QWidget* parent)
    : QDialog(parent),
      m_field(new QComboBox),
      m_find(new QLineEdit),
      m_replacement(new StyledTextEntry),
      m_matchCase(new QCheckBox(qLocalString("Match &case"))),
      m_matchWords(new QCheckBox(qLocalString("Match &whole words only"))),
      m_retainCaps(new QCheckBox(qLocalString("&Retain capitalization")))
{
    setWindowTitle(qLocalString("Change Text"));
    setObjectName("changeText");
    QMHelpContext::setSecretIdentity(this, "Change Text");
    m_field->setObjectName("field");
    m_find->setObjectName("find");
    m_matchCase->setObjectName("matchCase");
    m_matchWords->setObjectName("matchWords");
    m_retainCaps->setObjectName("retainCaps");

    // The popup's first entry is the prompt to select a field, so Any Field goes in at 1, right
    // below it. Reference Type is added only where the loaded list lacks it, so that it doesn't
    // show twice.
    LoadFieldsIntoPopup(*m_field, "Change Text");
    m_field->insertItem(1, qLocalString("Any Field"), static_cast<int>(Field::AnyField));
    if (m_field->findData(static_cast<int>(Field::ReferenceType)) < 0)
        m_field->addItem(QString::fromStdWString(GetFieldName(Field::ReferenceType, "Sort")),
                         static_cast<int>(Field::ReferenceType));
    // Any Field has the id 0, as "Select a field..." has: tell them apart by position.
    m_field->setItemData(0, -1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    m_change = buttons->addButton(qLocalString("C&hange"), QDialogButtonBox::AcceptRole);
    m_change->setObjectName("change");
    // accept is virtual, so this runs the override below with its checks, not the plain one of
    // QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });

    auto* form = new QFormLayout;
    form->addRow(qLocalString("&In:"), m_field);
    form->addRow(qLocalString("&Search for:"), m_find);
    form->addRow(qLocalString("Change &to:"), m_replacement);
    auto* options = new QVBoxLayout;
    for (QCheckBox* option : {m_matchCase, m_matchWords, m_retainCaps})
        options->addWidget(option);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addWidget(buttons);
    MakeDefaultButton(*m_change);

    connect(m_field, &QComboBox::activated, this, &QMChangeTextController::onChangeField);
    connect(m_find, &QLineEdit::textChanged, this, &QMChangeTextController::enableChange);
    // Tab order can only be set between widgets of one window, and these belong to the dialog only
    // since the layouts took them in.
    setTabOrder(m_field, m_find);
    setTabOrder(m_find, &m_replacement->textView());
    // The search text is still empty, so Change starts out disabled.
    enableChange();
    m_find->setFocus();
}

void QMChangeTextController::onChangeField()
{
    // The prompt goes once a real field is chosen. The test for -1 keeps a later choice from
    // removing Any Field, which is the first entry from then on.
    if (m_field->itemData(0).toInt() == -1 && m_field->currentIndex() > 0)
        m_field->removeItem(0);
    // For the reference type both texts are looked up as names of types, so the options for
    // searching text don't apply.
    const bool isType = ChosenField(*m_field) == Field::ReferenceType;
    for (QCheckBox* option : {m_matchCase, m_matchWords, m_retainCaps})
        option->setEnabled(!isType);
    enableChange();
}

void QMChangeTextController::enableChange()
{
    // The replacement isn't looked at, so an empty one is accepted.
    m_change->setEnabled(m_field->currentData().toInt() != -1 && !m_find->text().isEmpty());
}

void QMChangeTextController::accept()
{
    ChangeTextRequest request;
    request.field = ChosenField(*m_field);
    request.fieldName = request.field == Field::AnyField ? m_field->currentText().toStdWString()
                                                         : GetFieldName(request.field, "Sort");
    // A field for which GetFieldName has no name goes by what the popup shows.
    if (request.fieldName.empty())
        request.fieldName = m_field->currentText().toStdWString();
    // A disabled box keeps its tick, so for the reference type these may still be true.
    request.matchCase = m_matchCase->isChecked();
    request.wholeWords = m_matchWords->isChecked();
    request.retainCapitalisation = m_retainCaps->isChecked();
    // Lines end in carriage returns in fields, whatever a pasted text ended them with.
    QString find = m_find->text();
    // The pair goes first, so that a Windows line end becomes one carriage return; the other order
    // would leave two.
    find.replace("\r\n", "\r").replace('\n', '\r');
    m_find->setText(find);
    request.find = find.toStdWString();
    request.replacement = m_replacement->text();
    if (request.field == Field::ReferenceType) {
        request.oldType = RefTypeNameToID(request.find);
        request.newType = RefTypeNameToID(request.replacement.text());
        // When neither text names a type, the alert quotes the search text, as the replacement is
        // quoted only if oldType was found.
        if (request.oldType == RefType::None || request.newType == RefType::None) {
            PresentAlert({.kind = Alert::Kind::Warning,
                          .text = wLocalString("IDS_CHANGETEXT_BAD_REFTYPE_NAME",
                                               request.oldType != RefType::None ? request.replacement.text()
                                                                                : request.find),
                          .parent = this});
            return;
        }
    }
    m_request = std::move(request);
    QDialog::accept();
}
