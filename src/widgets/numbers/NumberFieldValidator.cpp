/*
 * Holds a text field to a rule through two signals: textEdited checks the characters as the user
 * types, and editingFinished settles the number and may alert. Each validator is a child of its
 * field, where settledNumber finds it again. m_edited passes from the first signal to the second,
 * and tells a typed entry from one that the program set.
 */
#include "widgets/numbers/NumberFieldValidator.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"

#include <QLineEdit>

#include <utility>

namespace {

void askForRange(QLineEdit& field, int minimum, int maximum)
{
    PresentError(wLocalString("Please enter an integer between %d and %d.", minimum, maximum),
                 field.window());
}

} // namespace

void NumberFieldValidator::addTextField(QLineEdit* field, const Rule& rule)
{
    for (QObject* child : field->children()) {
        if (dynamic_cast<NumberFieldValidator*>(child))
            delete child;
    }
    new NumberFieldValidator(field, rule);
}

// An empty text, or a number too large for an int, gives nullopt just as letters do.
std::optional<int> NumberFieldValidator::validatedNumber(const QLineEdit& field)
{
    bool isNumber = false;
    const int number = field.text().toInt(&isNumber);
    return isNumber ? std::optional(number) : std::nullopt;
}

std::optional<int> NumberFieldValidator::settledNumber(const QLineEdit& field)
{
    // Reads without changing the field; one that has no validator gives its plain number.
    for (QObject* child : field.children()) {
        if (const auto* validator = dynamic_cast<const NumberFieldValidator*>(child))
            return validator->settled();
    }
    return validatedNumber(field);
}

bool NumberFieldValidator::isValueInRange(QLineEdit& field, int minimum, int maximum)
{
    const std::optional<int> number = validatedNumber(field);
    if (number && *number >= minimum && *number <= maximum)
        return true;
    askForRange(field, minimum, maximum);
    return false;
}

NumberFieldValidator::NumberFieldValidator(QLineEdit* field, const Rule& rule)
    : QObject(field), m_field(field), m_rule(rule)
{
    connect(field, &QLineEdit::textEdited, this, &NumberFieldValidator::doTextFieldDidChange);
    connect(field, &QLineEdit::editingFinished, this, &NumberFieldValidator::doTextFieldDidEndEdit);
}

void NumberFieldValidator::doTextFieldDidChange(const QString& text)
{
    m_edited = true;
    // A leading minus is passed over only where the rule allows negatives: with a minimum of -5,
    // "-3" leaves "3", and a lone "-" passes so that a number can be begun. With a minimum of 0
    // the minus itself wipes the field.
    const QStringView digits = QStringView(text).mid(m_rule.minimum < 0 && text.startsWith('-') ? 1 : 0);
    if (!std::ranges::all_of(digits, [](QChar c) { return c >= u'0' && c <= u'9'; }))
        m_field->clear();
}

std::optional<int> NumberFieldValidator::settled() const
{
    const std::optional<int> number = validatedNumber(*m_field);
    // A number that wasn't typed stands even outside the range, as when editing ends.
    if (!m_edited && number)
        return number;
    if (number && *number >= m_rule.minimum && *number <= m_rule.maximum)
        return number;
    if (m_field->text().isEmpty() ? m_rule.canBeBlank : m_rule.defaultIsBlank)
        return std::nullopt;
    return m_rule.defaultValue;
}

void NumberFieldValidator::doTextFieldDidEndEdit()
{
    const bool blank = m_field->text().isEmpty();
    // Reset before the alert, so that when the alert ends the editing again, the default just set
    // counts as untyped and isn't checked once more.
    const bool edited = std::exchange(m_edited, false);
    // A number that the user hasn't typed is left as it was given, even one out of the range, as a setting
    // read from a file may be: passing through the field is no entry to correct.
    if ((blank && m_rule.canBeBlank) || (!blank && !edited))
        return;
    // A blank counts as 0: for 0 to 1000 the default goes in silently, for 1 to 1000 the alert
    // comes too.
    const std::optional<int> number = blank ? 0 : validatedNumber(*m_field);
    const bool inRange = number && *number >= m_rule.minimum && *number <= m_rule.maximum;
    // Before the alert, which takes the focus and so ends the editing once more.
    if (!inRange && m_rule.defaultIsBlank)
        m_field->clear();
    else if (blank || !inRange)
        m_field->setText(QString::number(m_rule.defaultValue));
    if (!inRange)
        askForRange(*m_field, m_rule.minimum, m_rule.maximum);
}
