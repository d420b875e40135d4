/*
 * Edits one entry of a term list in one line edit, or in four for a journal list. Each change of
 * text runs setControls, which asks the list whether the typed term fits and turns OK and Save on
 * or off. Both buttons go through saveTerm, which stores the term, notes its row in m_index and
 * only then emits termsChanged, so that a listener can already ask for termIndex. Whether
 * m_editing holds a term decides between replacing and adding.
 */
#include "desktop/terms/QMNewTermController.h"

#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/frames/WindowFrame.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

using Quillmark::Term;

QMNewTermController::QMNewTermController(CBasePtr<Quillmark::ITermList> list, const Term& editing,
                                         bool isReadOnly, QWidget* parent)
    : QDialog(parent), m_list(std::move(list)), m_isReadOnly(isReadOnly)
{
    // An entry with empty text leaves m_editing unset, which makes this a dialog for new terms.
    if (!editing.text.empty())
        m_editing = editing;
    const bool journals = m_list && m_list->IsJournalList();
    setWindowTitle(qLocalString(journals ? (m_editing ? "Edit Journal" : "New Journal")
                                         : (m_editing ? "Edit Term" : "New Term")));
    auto* layout = new QFormLayout(this);
    static constexpr const char* kLabels[] = {
        "&Full journal name:", "Abbreviation &1:", "Abbreviation &2:", "Abbreviation &3:"};
    // Column 0 is the term or full name, and column n is abbreviation n - 1. An ordinary list gets
    // column 0 alone, so typed leaves its abbreviations empty.
    for (int column = 0; column < (journals ? 4 : 1); ++column) {
        auto* field =
            new QLineEdit(ToQString(column == 0 ? editing.text : editing.abbreviations.at(column - 1)));
        field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 48);
        layout->addRow(qLocalString(journals ? kLabels[column] : "&Term:"), field);
        // setControls uses m_ok, m_save and m_note, which don't exist yet. The text went in
        // through the constructor of the field, so no signal comes before they do.
        connect(field, &QLineEdit::textChanged, this, &QMNewTermController::setControls);
        m_fields.push_back(field);
    }
    m_note = new QLabel;
    m_note->setWordWrap(true);
    layout->addRow(m_note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_save = buttons->addButton(qLocalString("&Save"), QDialogButtonBox::ApplyRole);
    m_save->setVisible(!m_editing);
    layout->addRow(buttons);
    // The next term is typed over this one: Save, which now has nothing to add, would leave the keyboard to
    // Cancel, which Return would then press.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!saveTerm())
            return;
        m_fields.front()->setFocus();
        m_fields.front()->selectAll();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (saveTerm())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the buttons for the opening text, which has sent no textChanged.
    setControls();
    fitTexts();
}

// As wide as the longest text that it opens with needs, as far as the screen has room, so that a term that is
// changed shows whole.
void QMNewTermController::fitTexts()
{
    // The largest shortfall of a field against its minimum width: a text that needs 500 in a field
    // of 336 widens the dialog by 164.
    int more = 0;
    for (const QLineEdit* field : m_fields) {
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QMargins margins = field->textMargins();
        // Qt's margin beside the text on either side, and the cursor after it.
        constexpr int kTextSides = 2 * 2 + 1;
        const QSize text(field->fontMetrics().horizontalAdvance(field->text()) + kTextSides + margins.left() +
                             margins.right(),
                         field->fontMetrics().height());
        // The style adds its frame to the text's size, so the width holds for whichever style is
        // in use.
        const int wanted =
            field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, field).width();
        more = std::max(more, wanted - field->minimumWidth());
    }
    if (more > 0)
        ResizeWithinScreen(*this, sizeHint() + QSize(more, 0));
}

Term QMNewTermController::typed() const
{
    // Spaces at the ends are dropped here, so the check in setControls and the store in saveTerm
    // see the same term.
    Term term{m_fields.front()->text().trimmed().toStdString()};
    for (std::size_t column = 1; column < m_fields.size(); ++column)
        term.abbreviations.at(column - 1) = m_fields[column]->text().trimmed().toStdString();
    return term;
}

void QMNewTermController::setControls()
{
    const Term term = typed();
    // When a term is edited, its old text is passed along, so that the entry isn't refused for
    // clashing with itself.
    const bool fit = !m_isReadOnly && m_list &&
                     m_list->CanAddTerm(term, m_editing ? std::string_view(m_editing->text) : "");
    m_ok->setEnabled(fit);
    m_save->setEnabled(fit);
    // A term that would be fit in place of itself is refused only because the list has it.
    const bool held = !fit && !m_isReadOnly && m_list && m_list->CanAddTerm(term, term.text);
    m_note->setText(held ? qLocalString("“%@” is in the list already.", term.text) : QString());
}

bool QMNewTermController::saveTerm()
{
    // Reached only through OK or Save, which setControls enables only for a list that exists, can
    // be changed and takes the term.
    const Term term = typed();
    const bool stored = RunReportingFailures([&] {
        if (m_editing) {
            FailOnError(m_list->ReplaceTerm(m_editing->text, term));
        } else {
            int added = 0;
            FailOnError(m_list->AddTerms(std::span(&term, 1), added));
        }
    });
    if (!stored)
        return false;
    // The row is looked up after the store, since the list decides where the term goes.
    m_index = m_list->FindTerm(term.text);
    emit termsChanged();
    // After Save the list holds the typed term, so both buttons are checked again before the next
    // one is typed.
    setControls();
    return true;
}
