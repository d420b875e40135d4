#include "desktop/styleeditor/pages/TemplateField.h"

#include "bibstyle/TemplateText.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/strings/LocalString.h"
#include "services/LocalNumbering.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/prefs/AppearancePreferences.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QWheelEvent>

#include <memory>

namespace {

constexpr QChar kNoBreakSpace(0x00A0);

// Shows small capitals as full capitals of the text's own size, over the formats of the layout alone: the
// document keeps its small capitals and its case, and a position in it is one in what is shown.
class CapitalsShown final : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString&) override
    {
        QTextCharFormat capitals;
        capitals.setFontCapitalization(QFont::AllUppercase);
        const int start = currentBlock().position();
        for (auto piece = currentBlock().begin(); !piece.atEnd(); ++piece) {
            const QTextFragment fragment = piece.fragment();
            if (fragment.charFormat().fontCapitalization() == QFont::SmallCaps)
                setFormat(fragment.position() - start, fragment.length(), capitals);
        }
    }
};

// A popup of things to type, not a setting: the wheel scrolls the page under it, where it would have typed
// the items that it passed over into the field.
class InsertPopup final : public QComboBox {
protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

TemplateField::TemplateField(QWidget* parent) : QTextEdit(parent)
{
    // Rich, so that the application's commands set bold, italics and the other faces of a template's text.
    setAcceptRichText(true);
    // Tab goes on to the next control, as elsewhere: a tab character comes from the insert popup's Tab.
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    showInvisibles();
    new CapitalsShown(document());
    // A template is the text of references, so it is shown in their font, which the user may change.
    setFont(generalDisplayFont());
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](PreferencesChanged& changed) {
            if (changed.has(PreferencePanel::DisplayFonts))
                setFont(generalDisplayFont());
        });
    CommandTarget::of(this).handle(
        kEditPasteAsPlainText, [this] { pasteAsPlainText(); }, [this] { return canPaste(); });
}

void TemplateField::showInvisibles()
{
    // The whitespace between groups is part of a template, so it is always seen.
    QTextOption option = document()->defaultTextOption();
    option.setFlags(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators);
    document()->setDefaultTextOption(option);
}

void TemplateField::setTemplateText(const CStyledString& text)
{
    const QSignalBlocker quiet(this);
    SetStyledText(*document(), text);
    showInvisibles();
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
    // What is pasted here takes the style of where it goes: a template's faces are set by hand.
    if (auto* paste = menu->findChild<QAction*>("edit-paste")) {
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, &TemplateField::pasteAsPlainText);
    }
    menu->addSeparator();
    QAction* smallCaps =
        menu->addAction(qLocalString("Small Capitals"), this, &TemplateField::toggleSmallCaps);
    smallCaps->setCheckable(true);
    smallCaps->setChecked(currentCharFormat().fontCapitalization() == QFont::SmallCaps);
    menu->exec(event->globalPos());
}

void TemplateField::pasteAsPlainText()
{
    QMimeData plain;
    plain.setText(QApplication::clipboard()->text());
    insertFromMimeData(&plain);
}

QMimeData* TemplateField::createMimeDataFromSelection() const
{
    // Qt's own fills its formats as they are read, so its plain text can't be changed: its formats are
    // taken over into one that keeps the no-break spaces in the plain text, where they bind literal text to
    // its field.
    const std::unique_ptr<QMimeData> rich(QTextEdit::createMimeDataFromSelection());
    auto* data = new QMimeData;
    for (const QString& format : rich->formats())
        data->setData(format, rich->data(format));
    data->setText(textCursor()
                      .selection()
                      .toRawText()
                      .replace(QChar::ParagraphSeparator, u'\n')
                      .replace(QChar::LineSeparator, u'\n'));
    return data;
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

void AddSpecialCharacters(QComboBox& popup, bool withReturn)
{
    if (withReturn)
        popup.addItem(qLocalString("Line Break"), QString(QChar(0x000D)));
    popup.addItem(qLocalString("Tab"), QString(QChar(0x0009)));
    popup.addItem(qLocalString("Link Adjacent Text (|)"), QString("|"));
    popup.addItem(qLocalString("No-Break Space"), QString(kNoBreakSpace));
    popup.addItem(qLocalString("Forced Separation (^)"), QString("^"));
}

QComboBox* MakeInsertPopup(TemplateField& field, const std::vector<const char*>& names)
{
    constexpr int kTitleItem = 0;
    auto* popup = new InsertPopup;
    popup->addItem(qLocalString("Insert"));
    AddSpecialCharacters(*popup);
    if (!names.empty())
        popup->insertSeparator(popup->count());
    for (const char* name : names)
        popup->addItem(qLocalString(name), qLocalString(name));
    // Whether the focus came to the popup from its field, which the user was editing then: the popup's own
    // list, which takes the focus while it is open, tells nothing.
    auto fromField = std::make_shared<bool>(false);
    QObject::connect(qApp, &QApplication::focusChanged, popup,
                     [&field, popup, fromField](QWidget* old, QWidget* now) {
                         const QWidget* list = popup->view()->window();
                         if (now == popup && old != list && !list->isAncestorOf(old))
                             *fromField = old == &field;
                     });
    QObject::connect(popup, &QComboBox::activated, &field, [&field, popup, fromField](int item) {
        if (item != kTitleItem) {
            // A field that isn't being edited gets the text at its end, where its cursor was left anywhere.
            if (!field.hasFocus() && !*fromField)
                field.moveCursor(QTextCursor::End);
            field.insert(popup->itemData(item).toString());
        }
        popup->setCurrentIndex(kTitleItem);
    });
    return popup;
}
