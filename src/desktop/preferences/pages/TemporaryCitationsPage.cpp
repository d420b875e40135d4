/*
 * Edits the markers of temporary citations and an optional field that takes the place of the
 * record number, and shows sample citations made from them. Both load and setDefaults collect
 * values and pass them to show, which fills the widgets. Changes in the widgets run setExamples,
 * which rebuilds the samples from what the widgets hold, not from the preferences. On save the
 * markers are checked first, and the preferences are written only if they pass.
 */
#include "desktop/preferences/pages/TemporaryCitationsPage.h"

#include "foundation/failure/Alert.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "gateway/FieldNames.h"
#include "services/IRecordListExtension.h"
#include "widgets/forms/WrappingCheckBox.h"
#include "widgets/forms/WrappingRow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

using namespace Common::Preferences;

namespace {

// In the order of TemporaryCitationsPage::Symbol.
constexpr std::array<Common::CPrefString*, TemporaryCitationsPage::kSymbols> kPreferences = {
    &strOpenExpr, &strCloseExpr, &strRecNumMarker, &strPrefixMarker, &strNotesIndicator};
// Indexed by Symbol as well. A new marker needs an entry at the same position in both arrays: a
// missing one compiles and leaves a null pointer at the end.
constexpr std::array<const char*, TemporaryCitationsPage::kSymbols> kLabels = {
    "IDS_PREFS_OPEN_DELIMITER", "IDS_PREFS_CLOSE_DELIMITER", "IDS_PREFS_RECORD_NUMBER_MARKER",
    "IDS_PREFS_PREFIX_MARKER", "IDS_PREFS_NOTES_MARKER"};

// Matched by position with the texts that setExamples writes: the plain citation, the one with a
// prefix, the one in a note.
constexpr std::array<const char*, 3> kExampleLabels = {
    "IDS_PREFS_TYPICAL_CITATION", "IDS_PREFS_PREFIX_CITATION", "IDS_PREFS_NOTE_CITATION"};

// A temporary citation is read by the first character of these markers, though written with all of them: a
// longer one would come back without its record number or its prefix.
bool isOneCharacter(TemporaryCitationsPage::Symbol symbol)
{
    return symbol == TemporaryCitationsPage::RecordNumber || symbol == TemporaryCitationsPage::Prefix;
}

// A letter or a digit as one of them would end the author or year that holds it, as "n" ends "Johnson" at
// "Joh".
bool isReadable(std::wstring_view marker)
{
    // Letters of any script count, but only the digits 0 to 9. One such character anywhere refuses
    // the marker, so "#" passes and "#p" does not; an empty marker passes here.
    return std::ranges::none_of(
        marker, [](wchar_t c) { return QChar::isLetter(char32_t(c)) || (c >= L'0' && c <= L'9'); });
}

// Keeps a field to one character at most; an empty field is acceptable, so the old marker can be
// deleted before a new one is typed.
class OneCharacter : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        // Counted in code points: a character outside the basic plane takes two QChars, and
        // counting those would refuse it.
        return input.toUcs4().size() < 2 ? Acceptable : Invalid;
    }
};

} // namespace

TemporaryCitationsPage::TemporaryCitationsPage() : m_useField(new WrappingCheckBox), m_field(new QComboBox)
{
    auto* symbols = new QGroupBox(qLocalString("IDS_PREFS_CITATION_SYMBOLS"));
    auto* form = new QFormLayout(symbols);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (int symbol = 0; symbol < kSymbols; ++symbol) {
        m_symbols[symbol] = new QLineEdit;
        // Bounds the width on screen to about twelve wide letters, not the length of the text.
        m_symbols[symbol]->setMaximumWidth(m_symbols[symbol]->fontMetrics().horizontalAdvance('M') * 12);
        if (isOneCharacter(Symbol(symbol))) {
            m_symbols[symbol]->setValidator(new OneCharacter(m_symbols[symbol]));
            connect(m_symbols[symbol], &QLineEdit::inputRejected, this, [] { QApplication::beep(); });
        }
        form->addRow(qLocalString(kLabels[symbol]), m_symbols[symbol]);
        connect(m_symbols[symbol], &QLineEdit::textChanged, this, &TemporaryCitationsPage::setExamples);
    }
    m_useField->setText(qLocalString("IDS_PREFS_USE_FIELD"));
    for (const Field field : OVServices::kCitationKeyFields)
        m_field->addItem(QString::fromStdWString(GetFieldName(field)));
    // In a widget of its own, which the form asks how tall the box's lines make it at its width.
    auto* useFieldRow = new QWidget;
    auto* useField = new WrappingRow(useFieldRow);
    useField->setContentsMargins(0, 0, 0, 0);
    useField->addWidget(m_useField);
    useField->addWidget(m_field);
    useField->addStretch();
    form->addRow(useFieldRow);
    connect(m_useField, &QCheckBox::toggled, this, [this](bool on) {
        m_field->setEnabled(on);
        setExamples();
    });
    // Connected after the items are added: the first item added becomes current and emits this
    // signal, and setExamples would then use labels that are not made yet.
    connect(m_field, &QComboBox::currentIndexChanged, this, &TemporaryCitationsPage::setExamples);

    auto* examples = new QGroupBox(qLocalString("IDS_PREFS_CITATION_EXAMPLES"));
    auto* lines = new QFormLayout(examples);
    lines->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (int example = 0; example < std::ssize(m_examples); ++example) {
        m_examples[example] = new QLabel;
        m_examples[example]->setTextFormat(Qt::PlainText);
        m_examples[example]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addRow(qLocalString(kExampleLabels[example]), m_examples[example]);
    }
    column().addWidget(symbols);
    column().addWidget(examples);
    column().addStretch();
}

void TemporaryCitationsPage::load()
{
    std::array<std::wstring, kSymbols> symbols;
    std::ranges::transform(kPreferences, symbols.begin(),
                           [](const auto* preference) { return preference->value(); });
    // The field is kept as text holding its position in the popup; text that is no number counts
    // as 0, the first item.
    show(symbols, bUseOtherField, static_cast<int>(Common::ParseInteger(strOtherField.value()).value_or(0)));
}

void TemporaryCitationsPage::setDefaults()
{
    std::array<std::wstring, kSymbols> symbols;
    std::ranges::transform(kPreferences, symbols.begin(),
                           [](const auto* preference) { return preference->defaultValue(); });
    show(symbols, bUseOtherField.defaultValue(), 0);
}

void TemporaryCitationsPage::show(const std::array<std::wstring, kSymbols>& symbols, bool useField, int field)
{
    for (int symbol = 0; symbol < kSymbols; ++symbol)
        m_symbols[symbol]->setText(QString::fromStdWString(symbols[symbol]));
    m_useField->setChecked(useField);
    // The toggled signal comes only when the box changes. On a new page the box is off and the
    // popup enabled, so loading "off" would leave the popup enabled without this line.
    m_field->setEnabled(useField);
    // A position outside the popup falls back to the first item: with 4 items, 3 is kept, while 4
    // and -1 become 0.
    m_field->setCurrentIndex(field >= 0 && field < m_field->count() ? field : 0);
    // Needed even though the widgets' signals call it too: they stay silent when the values set
    // equal those already there, and the samples would stay blank.
    setExamples();
}

bool TemporaryCitationsPage::save()
{
    std::array<std::wstring, kSymbols> symbols;
    std::ranges::transform(m_symbols, symbols.begin(),
                           [](const QLineEdit* field) { return field->text().toStdWString(); });
    // The arguments are not in the order of Symbol: notes and prefix come before the record
    // number. All are strings, so a swap would compile. Both checks run before the first write, so
    // a refusal stores none of the page's settings.
    if (!ValidateCitationSymbols(symbols[Open], symbols[Close], symbols[Notes], symbols[Prefix],
                                 symbols[RecordNumber]) ||
        !isReadable(symbols[RecordNumber]) || !isReadable(symbols[Prefix])) {
        PresentAlert({.text = wLocalString("IDS_CITATION_MARKER"), .parent = this});
        return false;
    }
    for (int symbol = 0; symbol < kSymbols; ++symbol)
        *kPreferences[symbol] = std::wstring_view(symbols[symbol]);
    // The position in kCitationKeyFields, not the field's own number, so reordering that list
    // changes what a stored value selects. It is stored with the box off too, which keeps the
    // choice for later.
    strOtherField = std::to_wstring(m_field->currentIndex());
    bUseOtherField = m_useField->isChecked();
    return true;
}

QStringList TemporaryCitationsPage::examples() const
{
    QStringList texts;
    for (const QLabel* example : m_examples)
        texts << example->text();
    return texts;
}

void TemporaryCitationsPage::setExamples()
{
    const auto symbol = [this](Symbol which) { return m_symbols[which]->text(); };
    // As the field's value follows the marker in a citation, where the number would.
    const auto recordPart = [&](const char* number) {
        // With the marker "#" and the number "71" this gives "#71"; with the box on and an item
        // named "Label" chosen, "#Label".
        return symbol(RecordNumber) + (m_useField->isChecked() ? m_field->currentText() : number);
    };
    m_examples[0]->setText(
        qLocalString("IDS_TYPICAL_CITATION", symbol(Open), recordPart("71"), symbol(Close)));
    m_examples[1]->setText(qLocalString("IDS_CITATION_WITH_PREFIX", symbol(Open), symbol(Prefix),
                                        recordPart("117"), symbol(Close)));
    // The note sample has no record part, so the box and the popup do not affect it.
    m_examples[2]->setText(
        qLocalString("IDS_TEXT_NOTE_CITATION", symbol(Open), symbol(Notes), symbol(Close)));
}
