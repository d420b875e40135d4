/*
 * Asks which of the hits to retrieve and whether to clear the earlier references. The caller reads
 * from(), through() and discards() once the dialog is accepted. The overridden accept() is the
 * gate: it shows an error and leaves the dialog open until the range lies between 1 and m_last.
 * `found` is only displayed and doesn't limit the range.
 */
#include "desktop/online/dialogs/QMConfirmRemoteController.h"

#include "foundation/failure/Alert.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using Common::Preferences::bRemoteClearBeforeRetrieving;

namespace {

constexpr int kFirst = 1;
constexpr int kNumberWidth = 90;

void addLabelled(QBoxLayout& row, std::string_view labelKey, QWidget* field)
{
    auto* label = new QLabel(qLocalString(labelKey));
    label->setBuddy(field);
    row.addWidget(label);
    row.addWidget(field);
}

} // namespace

QMConfirmRemoteController::QMConfirmRemoteController(QWidget* parent, int last, int found, bool canDiscard)
    : QDialog(parent),
      m_last(last),
      m_from(makeNumberField(kFirst)),
      m_through(makeNumberField(last)),
      m_discard(new QCheckBox(qLocalString("&Clear the references retrieved before")))
{
    setWindowTitle(qLocalString("Confirm Online Search"));
    m_discard->setEnabled(canDiscard);
    // Without anything to discard the box is disabled and unchecked, whatever the preference says,
    // so discards() is false.
    m_discard->setChecked(canDiscard && bRemoteClearBeforeRetrieving);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so the Ok button runs the override below with its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* range = new QHBoxLayout;
    addLabelled(*range, "Retrieve references &from", m_from);
    addLabelled(*range, "&through", m_through);
    range->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(qLocalString("IDS_ONLINE_FOUND", countText(found), getPluralStr(found))));
    layout->addLayout(range);
    layout->addWidget(m_discard);
    layout->addWidget(buttons);
    // Typing at once replaces the upper end, the number that starts out as the last hit to be had.
    m_through->setFocus();
    m_through->selectAll();
}

int QMConfirmRemoteController::from() const
{
    // An empty field gives 0, which is below kFirst and so never passes accept().
    return m_from->text().toInt();
}

int QMConfirmRemoteController::through() const
{
    return m_through->text().toInt();
}

bool QMConfirmRemoteController::discards() const
{
    return m_discard->isChecked();
}

void QMConfirmRemoteController::accept()
{
    // With this order settled, one test of each end is enough for the whole range. For m_last 200,
    // 1 to an empty field reads as 1 to 0 and fails here, while 0 to 50 and 10 to 300 pass here
    // and fail the next test.
    if (through() < from())
        return PresentError(wLocalString("The through field cannot be smaller than the from field."), this);
    if (from() < kFirst || through() > m_last)
        return PresentError(wLocalString("Enter an integer between %d and %d.", kFirst, m_last), this);
    // A disabled box is unchecked by force, not by the user, so it must not overwrite the
    // remembered preference.
    if (m_discard->isEnabled())
        bRemoteClearBeforeRetrieving = discards();
    QDialog::accept();
}

QLineEdit* QMConfirmRemoteController::makeNumberField(int value)
{
    auto* field = new QLineEdit(QString::number(value), this);
    // At most nine digits, so the value fits an int: 999999999 is below 2147483647. No digits are
    // allowed too, so that the field can be cleared while typing.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), field));
    field->setFixedWidth(kNumberWidth);
    return field;
}
