/*
 * Turns a QTextEdit into an entry for text in the character styles that fields have, and hands the
 * result back as a CStyledString. Two ways of styling lead into the one document: the buttons,
 * which merge a character format at the caret or selection, and a paste or drop, which is
 * converted by way of StyledTextOf. The buttons hold no state of their own: after a change of
 * format their checks are worked out again from the text's current format. Insert Special can also
 * write into another line of the same window, depending on which widget has the keyboard.
 */
#include "desktop/tools/fields/StyledTextEntry.h"

#include "foundation/strings/LocalString.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Collects the format's styles as bits. Any weight from Bold upward counts as bold, so a heavier
// pasted font still lights the B button.
std::uint16_t faceOf(const QTextCharFormat& format)
{
    std::uint16_t face = Face::Plain;
    if (format.fontWeight() >= QFont::Bold)
        face |= Face::Bold;
    if (format.fontItalic())
        face |= Face::Italic;
    if (format.fontUnderline())
        face |= Face::Underline;
    if (format.fontCapitalization() == QFont::SmallCaps)
        face |= Face::SmallCaps;
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        face |= Face::Superscript;
    if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        face |= Face::Subscript;
    return face;
}

// A paste or a drop keeps the character styles that fields have, as it does in a field; small capitals, which
// no button gives, come only so.
class EntryText : public QTextEdit {
protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        // Without HTML there are no styles to keep, and the ordinary insertion will do.
        if (!source->hasHtml())
            return QTextEdit::insertFromMimeData(source);
        // textCursor() gives a copy, but one that edits the same document, so it needn't be set
        // back for the text to go in.
        QTextCursor cursor = textCursor();
        InsertStyledText(cursor, StyledTextOf(*source, document()->defaultFont()));
        ensureCursorVisible();
    }
};

} // namespace

StyledTextEntry::StyledTextEntry(QWidget* parent)
    : QWidget(parent), m_text(new EntryText), m_insertSpecial(new QComboBox)
{
    m_text->setObjectName("styledText");
    m_text->setTabChangesFocus(true);
    m_text->setMinimumHeight(m_text->fontMetrics().lineSpacing() * 4);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    m_plain = addStyleButton("Plain", "plain", Face::Plain);
    buttons->addWidget(m_plain);
    // The order counts: the code below picks bold, italic and underline out of m_faces as 0, 1 and
    // 2 to draw each letter in its own style.
    for (const auto& [title, name, face] : {std::tuple{"B", "bold", Face::Bold},
                                            {"I", "italic", Face::Italic},
                                            {"U", "underline", Face::Underline},
                                            {"A²", "superscript", Face::Superscript},
                                            {"A₂", "subscript", Face::Subscript}}) {
        QToolButton* button = addStyleButton(title, name, face);
        m_faces.emplace_back(button, face);
        buttons->addWidget(button);
    }
    QFont font = m_faces[0].first->font();
    font.setBold(true);
    m_faces[0].first->setFont(font);
    font = m_faces[1].first->font();
    font.setItalic(true);
    m_faces[1].first->setFont(font);
    font = m_faces[2].first->font();
    font.setUnderline(true);
    m_faces[2].first->setFont(font);

    m_insertSpecial->setObjectName("insertSpecial");
    m_insertSpecial->addItems(
        {qLocalString("Insert Special"), qLocalString("Tab"), qLocalString("Carriage return")});
    // Focus by Tab alone: a click on the menu leaves the keyboard where it was, which is how
    // insertSpecial can still find the line that was being edited.
    m_insertSpecial->setFocusPolicy(Qt::TabFocus);
    buttons->addStretch();
    buttons->addWidget(m_insertSpecial);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The text is put in first, which makes it first for Tab, as the focus proxy, and Insert Special above it
    // next, so that Tab from the text reaches it.
    layout->addWidget(m_text);
    layout->insertLayout(0, buttons);
    setFocusProxy(m_text);

    connect(m_text, &QTextEdit::textChanged, this, &StyledTextEntry::textChanged);
    connect(m_text, &QTextEdit::currentCharFormatChanged, this, &StyledTextEntry::reflectStyle);
    connect(m_insertSpecial, &QComboBox::activated, this, &StyledTextEntry::insertSpecial);
    // No signal has come yet, so the first state of the buttons is set by hand.
    reflectStyle();
}

QToolButton* StyledTextEntry::addStyleButton(const char* title, const char* name, std::uint16_t face)
{
    auto* button = new QToolButton;
    button->setText(qLocalString(title));
    button->setObjectName(name);
    button->setCheckable(true);
    // A click must not take the focus from the text; the handler below then gives it to the text,
    // wherever it was before.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumWidth(button->sizeHint().height());
    // `clicked` comes only from the user, not from setChecked, so reflectStyle can set the checks
    // without running this again. `on` is the state after the click.
    connect(button, &QToolButton::clicked, this, [this, face](bool on) {
        if (face == Face::Plain)
            makePlain();
        else
            applyFace(face, on);
        m_text->setFocus();
    });
    return button;
}

CStyledString StyledTextEntry::text() const
{
    return styledStringFromAttributedString(*m_text->document());
}

bool StyledTextEntry::isEmpty() const
{
    return m_text->document()->isEmpty();
}

void StyledTextEntry::setEditable(bool editable)
{
    m_text->setReadOnly(!editable);
    // Searched by type, so that Plain, which isn't in m_faces, is included.
    for (QWidget* widget : findChildren<QToolButton*>())
        widget->setEnabled(editable);
    m_insertSpecial->setEnabled(editable);
}

// On the selection, or else on what is typed next.
void StyledTextEntry::applyFace(std::uint16_t face, bool on)
{
    // Only the property set here is merged, so the other styles of the text stay as they are.
    QTextCharFormat format;
    switch (face) {
    case Face::Bold: format.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case Face::Italic: format.setFontItalic(on); break;
    case Face::Underline: format.setFontUnderline(on); break;
    default:
        // Superscript and subscript are one property: turning one on replaces the other, and
        // turning either off goes back to the normal line.
        format.setVerticalAlignment(!on                         ? QTextCharFormat::AlignNormal
                                    : face == Face::Superscript ? QTextCharFormat::AlignSuperScript
                                                                : QTextCharFormat::AlignSubScript);
    }
    m_text->mergeCurrentCharFormat(format);
    // Called directly too, since a merge that leaves the format as it was sends no signal, while
    // the click has already flipped the button.
    reflectStyle();
}

void StyledTextEntry::makePlain()
{
    // Each property is set outright, as merging an empty format would change nothing. Small
    // capitals are cleared here as well, though no button sets them.
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setFontCapitalization(QFont::MixedCase);
    format.setVerticalAlignment(QTextCharFormat::AlignNormal);
    m_text->mergeCurrentCharFormat(format);
    reflectStyle();
}

void StyledTextEntry::reflectStyle()
{
    const std::uint16_t face = faceOf(m_text->currentCharFormat());
    for (const auto& [button, bit] : m_faces)
        button->setChecked((face & bit) != 0);
    // Plain is checked only when no style at all is found. Text in small capitals alone therefore
    // shows every button unchecked.
    m_plain->setChecked(face == Face::Plain);
}

// Into the text that has the keyboard: this one, or a line of the window being edited, as a text to find.
void StyledTextEntry::insertSpecial(int index)
{
    // Back to the title, so that the same item can be chosen again. This doesn't send `activated`,
    // so it doesn't call back here.
    m_insertSpecial->setCurrentIndex(0);
    auto* line = qobject_cast<QLineEdit*>(window()->focusWidget());
    // A line that is read-only is passed over, and the insertion goes to this entry. Choosing the
    // title, index 0, inserts nothing in either case.
    if (line && !line->isReadOnly()) {
        if (index > 0)
            line->insert(index == 1 ? "\t" : "\r");
        return;
    }
    if (index == 1)
        m_text->insertPlainText("\t");
    else if (index == 2)
        m_text->textCursor().insertBlock();
    m_text->setFocus();
}
