#include "desktop/styleeditor/pages/TemplateField.h"

#include "bibstyle/TemplateText.h"
#include "foundation/strings/LocalString.h"
#include "services/LocalNumbering.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>

namespace {

constexpr QChar kNoBreakSpace(0x00A0);

// One setting for every template field: the marks are a way of looking, not a property of a style.
bool& invisiblesShown()
{
    static bool shown = false;
    return shown;
}

} // namespace

TemplateField::TemplateField(QWidget* parent) : QTextEdit(parent)
{
    // Rich, so that the application's commands set bold, italics and the other faces of a template's text.
    setAcceptRichText(true);
    // Tab goes on to the next control, as elsewhere: a tab character comes from the insert popup's Tab.
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    applyInvisibles();
}

void TemplateField::showInvisibles(bool shown)
{
    invisiblesShown() = shown;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* field = qobject_cast<TemplateField*>(widget))
            field->applyInvisibles();
    }
}

void TemplateField::applyInvisibles()
{
    QTextOption option = document()->defaultTextOption();
    option.setFlags(invisiblesShown()
                        ? QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                        : QTextOption::Flags());
    document()->setDefaultTextOption(option);
    viewport()->update();
}

void TemplateField::setTemplateText(const CStyledString& text)
{
    const QSignalBlocker quiet(this);
    SetStyledText(*document(), text);
    applyInvisibles();
    m_loaded = templateText();
}

CStyledString TemplateField::templateText() const
{
    return styledStringFromAttributedString(*document());
}

void TemplateField::setGroups(const Orvane::Groups& groups, int localRefType)
{
    setTemplateText(Orvane::StyleUtils::GroupsToLabelAndText(localRefType, groups, true).text);
}

Orvane::Groups TemplateField::groups(int localRefType) const
{
    return Orvane::StyleUtils::TextToGroups(templateText(), MapRefType::QMtoGlobal(localRefType));
}

void TemplateField::insert(const QString& text)
{
    setFocus();
    textCursor().insertText(text);
}

void TemplateField::toggleSmallCaps()
{
    const bool on = currentCharFormat().fontCapitalization() == QFont::SmallCaps;
    QTextCharFormat format;
    format.setFontCapitalization(on ? QFont::MixedCase : QFont::SmallCaps);
    mergeCurrentCharFormat(format);
}

void TemplateField::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    menu->addSeparator();
    QAction* smallCaps =
        menu->addAction(qLocalString("Small Capitals"), this, &TemplateField::toggleSmallCaps);
    smallCaps->setCheckable(true);
    smallCaps->setChecked(currentCharFormat().fontCapitalization() == QFont::SmallCaps);
    menu->exec(event->globalPos());
}

void TemplateField::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    emit becameFocused(this);
}

QSize TemplateField::sizeHint() const
{
    const QSize hint = QTextEdit::sizeHint();
    return {hint.width(), fontMetrics().lineSpacing() * 4 + 2 * frameWidth() + 8};
}

void TemplateField::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // A small ring under each no-break space, which Qt draws as a plain space.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1));
    // The raw text, since the plain one has them as spaces.
    const QString text = document()->toRawText();
    for (qsizetype at = text.indexOf(kNoBreakSpace); at >= 0; at = text.indexOf(kNoBreakSpace, at + 1)) {
        QTextCursor cursor(document());
        cursor.setPosition(static_cast<int>(at));
        const QRect before = cursorRect(cursor);
        cursor.setPosition(static_cast<int>(at + 1));
        const QRect after = cursorRect(cursor);
        const int width =
            after.top() == before.top() ? after.left() - before.left() : fontMetrics().horizontalAdvance(' ');
        const int size = std::max(3, std::min(width - 1, before.height() / 4));
        const QPoint centre(before.left() + width / 2, before.top() + before.height() * 2 / 3);
        painter.drawEllipse(QRect(centre.x() - size / 2, centre.y() - size / 2, size, size));
    }
}

void AddSpecialCharacters(QComboBox& popup, bool withReturn)
{
    if (withReturn)
        popup.addItem(qLocalString("Line Break"), QString(QChar(0x000D)));
    popup.addItem(qLocalString("Tab"), QString(QChar(0x0009)));
    popup.addItem(qLocalString("Link Adjacent Text (|)"), QString("|"));
    popup.addItem(qLocalString("No-Break Space"), QString(kNoBreakSpace));
    popup.addItem(qLocalString("Forced Separation (^)"), QString("^"));
}
