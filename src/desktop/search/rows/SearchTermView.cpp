/*
 * Shows one SearchTerm in two popups and one of three value entries, and reads it back from them.
 * setTerm loads the fields and hands over to followField, which loads the comparisons for the
 * chosen field, sets m_type and shows the entry of that type. value and setValue go by m_type, so
 * it has to match the field before either is used. A new field chosen by the user takes the same
 * path through followField.
 */
#include "desktop/search/rows/SearchTermView.h"

#include "desktop/search/rows/FieldPlayingTV.h"
#include "desktop/search/rows/RatingSearchControlCell.h"
#include "foundation/strings/LocalString.h"

#include <QDateEdit>

namespace {

constexpr char kDateFormat[] = "yyyy-MM-dd";
constexpr int kLeastPopupCharacters = 10;

} // namespace

SearchTermView::SearchTermView(const SearchVocabulary& vocabulary)
    : m_vocabulary(vocabulary),
      m_field(new ChoicePopup<Field>(qLocalString("Field"))),
      m_comparison(new ChoicePopup<SearchOp>(qLocalString("Comparison"))),
      m_text(new FieldPlayingTV),
      m_date(new QDateEdit),
      m_rating(new RatingSearchControlCell)
{
    for (QComboBox* popup : std::initializer_list<QComboBox*>{m_field, m_comparison}) {
        popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        popup->setMinimumContentsLength(kLeastPopupCharacters);
    }
    addControl(m_field, 1);
    // Whole as long as there is room: cut short, the comparisons look alike.
    addControl(m_comparison);
    for (QWidget* entry : std::initializer_list<QWidget*>{m_text, m_date, m_rating}) {
        entry->setAccessibleName(qLocalString("Value"));
        // Whichever shows, the columns stay in line.
        entry->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        entry->setMinimumWidth(m_date->sizeHint().width());
        addControl(entry, 1);
    }
    m_date->setDisplayFormat(kDateFormat);
    m_date->setCalendarPopup(true);
    // Before the connections, so that this first filling sets off none of them.
    setTerm({});

    connect(m_field, &QComboBox::currentIndexChanged, this, [this] {
        // value() is read here while m_type is still that of the old field, and followField then
        // writes it into the new entry. The text "2024-3-5" becomes that day when a date field is
        // chosen, while "smith" becomes today.
        followField(m_comparison->chosen().id, value());
        emit changed();
    });
    connect(m_comparison, &QComboBox::currentIndexChanged, this, &SearchTermView::changed);
    connect(m_text, &QTextEdit::textChanged, this, &SearchTermView::changed);
    connect(m_date, &QDateEdit::dateChanged, this, &SearchTermView::changed);
    connect(m_rating, &RatingSearchControlCell::changed, this, &SearchTermView::changed);
}

SearchTerm SearchTermView::getTerm() const
{
    const auto [field, fieldName] = m_field->chosen();
    const auto [comparison, comparisonText] = m_comparison->chosen();
    SearchTerm term(joint(), field, fieldName, comparison, value());
    term.comparisonText = comparisonText;
    return term;
}

QString SearchTermView::getEntireTextField() const
{
    return m_text->isVisible() ? m_text->toPlainText() : QString();
}

void SearchTermView::ReplaceSelectionWithText(const QString& text)
{
    if (!m_text->isVisible())
        return;
    // Several terms become one line, as a search value is. They stay selected, so that another choice
    // replaces them.
    const QString line = QString(text).replace('\r', ' ');
    m_text->setFocus();
    QTextCursor cursor = m_text->textCursor();
    // The start is the lower end whichever way the user selected. It has to be noted before
    // insertText, which replaces the selection and moves the cursor. A line of 12 characters put
    // in at 5 is then selected from 5 to 17.
    const int start = cursor.selectionStart();
    cursor.insertText(line);
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(line.size()), QTextCursor::KeepAnchor);
    m_text->setTextCursor(cursor);
}

void SearchTermView::setTerm(const SearchTerm& term)
{
    // Blocks only the row's own changed. Its controls still signal, so followField may run during
    // the load with the old comparison and value; the call at the end puts in those of the term.
    const QSignalBlocker quiet(this);
    setJoint(term.joint);
    m_field->load(m_vocabulary.fields, offeredField(term));
    // After the load, since the hint follows the titles. The popup takes a share of the width but
    // grows no wider than it needs.
    m_field->setMaximumWidth(m_field->sizeHint().width());
    followField(term.comparison, term.value);
}

Field SearchTermView::offeredField(const SearchTerm& term) const
{
    const auto& fields = m_vocabulary.fields;
    auto found = std::ranges::find(fields, term.field, &SearchChoice<Field>::id);
    // A term without a field goes by its name, even if one of the choices has the id None.
    if (term.field == Field::None || found == fields.end())
        found = std::ranges::find(fields, term.fieldName, &SearchChoice<Field>::title);
    return found == fields.end() ? Field::None : found->id;
}

void SearchTermView::followField(SearchOp comparison, const std::wstring& value)
{
    const Field field = m_field->chosen().id;
    m_comparison->load(m_vocabulary.comparisonsFor(field), comparison);
    // Must precede setValue, which uses it to choose the entry that it fills.
    m_type = CGlobalSearchSettings::GetRowType(field);
    setValue(value);

    const std::pair<RowType, QWidget*> entries[] = {
        {RowType::Text, m_text}, {RowType::Date, m_date}, {RowType::Rating, m_rating}};
    for (const auto& [type, entry] : entries) {
        entry->setVisible(type == m_type);
        // Focus given to the row as a whole, as the grid does after adding one, lands in the entry
        // that shows.
        if (type == m_type)
            setFocusProxy(entry);
    }
}

std::wstring SearchTermView::value() const
{
    switch (m_type) {
    case RowType::Date: return m_date->date().toString(kDateFormat).toStdWString();
    case RowType::Rating: return m_rating->value();
    case RowType::Text: break;
    }
    return m_text->toPlainText().toStdWString();
}

void SearchTermView::setValue(const std::wstring& value)
{
    const QString text = ToQString(value);
    if (m_type == RowType::Date) {
        // Reads months and days of one or two digits, while value() writes two: "2024-3-5" comes
        // back as "2024-03-05". Empty or unreadable text gives today.
        const QDate date = QDate::fromString(text, "yyyy-M-d");
        m_date->setDate(date.isValid() ? date : QDate::currentDate());
    } else if (m_type == RowType::Rating) {
        m_rating->setValue(value);
    } else if (text != m_text->toPlainText()) { // Else the selection stays.
        m_text->setPlainText(text);
        // setPlainText leaves the cursor at the start.
        m_text->moveCursor(QTextCursor::End);
    }
}
