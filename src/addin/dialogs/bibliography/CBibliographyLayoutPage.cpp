/*
 * Edits the layout part of a bibliography's settings. load fills the controls from a LayoutSpec,
 * findInvalidControl checks what was typed, and store writes it back into the same spec. The check
 * has to come before store, which turns numbers and changed lengths that it can't read into 0. The
 * font and size pop-ups also set the font in which the title is shown.
 */
#include "addin/dialogs/bibliography/CBibliographyLayoutPage.h"

#include "addin/dialogs/bibliography/FontControls.h"
#include "addin/dialogs/bibliography/Measurement.h"
#include "addin/dialogs/bibliography/TextFormatDialogController.h"
#include "widgets/numbers/NumberFieldValidator.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr int kLargestStartingNumber = 9999;
// In twips, of which 1440 make an inch: 8 inches.
constexpr int kLargestIndent = 11520;
constexpr int kTitleHeight = 64;

QComboBox* popUp(std::initializer_list<const char*> titles)
{
    auto* const box = new QComboBox;
    for (const char* title : titles)
        box->addItem(qLocalString(title));
    return box;
}

// Text that is no length and a length out of range get the same message. Its limits are converted
// to the unit that ParseLength reports, so that they can be compared with what was typed.
bool isDimensionInRange(const QLineEdit& field, int minimum, int maximum)
{
    const auto [twips, unit] = ParseLength(field.text());
    if (twips && *twips >= minimum && *twips <= maximum)
        return true;
    InkMessageBox(wLocalString("The value should be between %1 and %2 %3.", NumberIn(unit, minimum),
                               NumberIn(unit, maximum), wLocalString(unit.name)));
    return false;
}

// The text shown for a length is rounded, so it is read back only if the user has changed it.
void storeDimension(const QLineEdit& field, int& twips)
{
    // If 725 twips were shown as 0.5 inch, reading that back would give 720; the untouched text
    // leaves 725 in place.
    if (field.text() != localizedMeasurement(twips))
        twips = ParseLength(field.text()).twips.value_or(0);
}

} // namespace

CBibliographyLayoutPage::CBibliographyLayoutPage()
    : m_font(new QComboBox),
      m_size(new QComboBox),
      m_title(new QTextEdit),
      m_startingNumber(new QLineEdit),
      m_firstLineIndent(new QLineEdit),
      m_hangingIndent(new QLineEdit),
      m_lineSpacing(popUp({"Single", "1.5 Lines", "Double"})),
      m_spaceAfter(popUp({"None", "Single", "1.5 Lines", "Double"}))
{
    // Otherwise the Tab key would type a tab into the title instead of moving on to the next
    // control.
    m_title->setTabChangesFocus(true);
    m_title->setAcceptRichText(false);
    m_title->setFixedHeight(kTitleHeight);
    auto* const format = new QPushButton(qLocalString("Te&xt Format…"));
    // An auto-default button takes Return from OK while it has the focus.
    format->setAutoDefault(false);
    format->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* const form = new QFormLayout(this);
    form->addRow(qLocalString("&Font:"), m_font);
    form->addRow(qLocalString("Si&ze:"), m_size);
    form->addRow(qLocalString("Bibliography &title:"), m_title);
    form->addRow(QString(), format);
    form->addRow(qLocalString("Start with &number:"), m_startingNumber);
    form->addRow(qLocalString("First line &indent:"), m_firstLineIndent);
    form->addRow(qLocalString("Han&ging indent:"), m_hangingIndent);
    form->addRow(qLocalString("Line s&pacing:"), m_lineSpacing);
    form->addRow(qLocalString("Space &after:"), m_spaceAfter);

    connect(m_font, &QComboBox::currentIndexChanged, this, &CBibliographyLayoutPage::updateTitleFont);
    connect(m_size, &QComboBox::currentTextChanged, this, &CBibliographyLayoutPage::updateTitleFont);
    connect(format, &QPushButton::clicked, this, &CBibliographyLayoutPage::onLayoutClickTextFormatButton);
}

void CBibliographyLayoutPage::load(const WT::LayoutSpec& layout)
{
    InitFontPopUpButton(*m_font, ToQString(layout.FontName));
    InitFontSizesComboBox(*m_size, layout.FontSize);
    // Called outright, since the pop-ups emit nothing when a second load brings the same font and
    // size.
    updateTitleFont();
    SetStyledText(*m_title->document(), layout.ReflistTitle);
    m_startingNumber->setText(QString::number(layout.StartingRefnum));
    m_firstLineIndent->setText(localizedMeasurement(layout.FirstLineIndent));
    m_hangingIndent->setText(localizedMeasurement(layout.HangingIndent));
    // A stored value outside the list is pulled to its nearest end: a line spacing of 7 shows as
    // "Double", index 2, and -1 as "Single". store then writes the index that was shown.
    m_lineSpacing->setCurrentIndex(std::clamp(layout.LineSpacing, 0, m_lineSpacing->count() - 1));
    m_spaceAfter->setCurrentIndex(std::clamp(layout.SpaceAfter, 0, m_spaceAfter->count() - 1));
}

// The checks follow the order of the form and stop at the first failure, so the user gets one
// message at a time.
QWidget* CBibliographyLayoutPage::findInvalidControl()
{
    if (!IsFontSizeValid(*m_size))
        return m_size;
    if (!NumberFieldValidator::isValueInRange(*m_startingNumber, 0, kLargestStartingNumber))
        return m_startingNumber;
    if (!isDimensionInRange(*m_firstLineIndent, 0, kLargestIndent))
        return m_firstLineIndent;
    // Unlike the first line's indent, this one may be negative.
    if (!isDimensionInRange(*m_hangingIndent, -kLargestIndent, kLargestIndent))
        return m_hangingIndent;
    return nullptr;
}

void CBibliographyLayoutPage::store(WT::LayoutSpec& layout) const
{
    // The name comes from the item's data, not from the text that the pop-up shows.
    layout.FontName = m_font->currentData().toString().toStdWString();
    layout.FontSize = m_size->currentText().toInt();
    layout.ReflistTitle = styledStringFromAttributedString(*m_title->document());
    layout.StartingRefnum = NumberFieldValidator::validatedNumber(*m_startingNumber).value_or(0);
    storeDimension(*m_firstLineIndent, layout.FirstLineIndent);
    storeDimension(*m_hangingIndent, layout.HangingIndent);
    // The indices themselves are stored, so the titles in the constructor must keep their order.
    // "Double" is 2 here but 3 for the space after, whose list begins with "None".
    layout.LineSpacing = m_lineSpacing->currentIndex();
    layout.SpaceAfter = m_spaceAfter->currentIndex();
}

void CBibliographyLayoutPage::updateTitleFont()
{
    // An empty size, or one that is no number, converts to 0 and leaves the title's font as it
    // was.
    if (const int size = m_size->currentText().toInt(); size > 0)
        m_title->setFont(QFont(m_font->currentData().toString(), size));
}

void CBibliographyLayoutPage::onLayoutClickTextFormatButton()
{
    // Unless the cursor was put inside it, the whole title is meant.
    if (const QTextCursor cursor = m_title->textCursor();
        !cursor.hasSelection() && (cursor.atStart() || cursor.atEnd()))
        m_title->selectAll();
    m_title->setFocus();
    // The selection is settled by now, so the dialog starts from the attributes of the text that
    // it will change.
    TextFormatDialogController dialog(textAttributes(*m_title));
    if (dialog.DoModal() == DialogResult::Ok)
        setTextAttributes(*m_title, dialog.textAttributes());
}
