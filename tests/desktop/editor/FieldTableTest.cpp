/*
 * Drives the table of a reference's fields as a user would, with keys, commands, the clipboard and
 * the panels that search and check spelling, then compares what the table shows with what the
 * record holds. The usual path is to add a record, open it, which makes its window the active one,
 * and act through table(), type() and press(), which work on that window. Text is read back in
 * three ways: shown() for the field, selectedText() for the selection and GetField for the record.
 * Marks such as links and new terms are read from the text layout, apart from the record's own
 * styles. Breaks between paragraphs are "\r" in a record but "\n" in shown() and
 * QChar::ParagraphSeparator in a selection.
 */
#include "desktop/editor/EditorTest.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "foundation/prefs/Preferences.h"
#include "gateway/Accessors.h"
#include "services/IRefTypeService.h"
#include "widgets/forms/ElidingLabel.h"
#include "widgets/spelling/SpellingPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTextBlock>
#include <QToolTip>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Finds a button by its visible title. The "&" that marks a keyboard shortcut is dropped first, so
// "&Next" matches "Next". The first match is clicked; if there is none the test is marked as
// failed but runs on.
void click(QWidget& window, const QString& title)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text().remove('&') == title)
            return button->click();
    }
    ADD_FAILURE() << "No button " << title.toStdString();
}

// "A study of |Mus musculus|2": the text of each run, and its faces.
std::string runs(const CStyledString& text)
{
    // A space follows every run, the last one too, so expected values are best made with this same
    // function rather than written by hand.
    std::string shown;
    text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        shown += QString::fromWCharArray(run.data(), run.size()).toStdString() + "|" +
                 std::to_string(style.face) + " ";
    });
    return shown;
}

QStringList markedTexts(const QTextEdit& edit)
{
    // Reads the formats laid over each paragraph by its layout. These are drawn but are no part of
    // the document's own character formats, so an italic run in the record doesn't turn up here
    // while a mark does.
    QStringList texts;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        for (const auto& mark : block.layout()->formats())
            texts << block.text().mid(mark.start, mark.length);
    }
    return texts;
}

} // namespace

class FieldTable : public EditorTest {
protected:
    // Typing that a test left unsaved is dropped before the base class ends the application, so
    // that none of it is still pending by then. The order matters: editors() needs the library's
    // window to be there.
    void TearDown() override
    {
        editors().discardEditsOf(*library->currentRecordList());
        ApplicationTest::TearDown();
    }

    static QStringList titles()
    {
        // Taken from the active window's table at the time of the call, so a second call after a
        // preference changes sees the rows as rebuilt.
        QStringList all;
        for (const QMRefItemCell* row : table().rows())
            all << row->title();
        return all;
    }
};

// Tertiary Author is listed because it holds text. With empty fields hidden the row of Year, which
// was selected and is empty, goes away, and the selection falls to the first row left, Title.
TEST_F(FieldTable, ShowsTheFieldsOfTheTypeAndAnyOtherThatHasText)
{
    open(add({{Field::Title, L"T"}, {Field::SecondaryTitle, L"J"}, {Field::TertiaryAuthor, L"Odd, One"}}));
    EXPECT_THAT(titles(), testing::IsSupersetOf({"Rating", "Author", "Journal", "File Attachments"}));
    table().selectRow(Field::Year);
    Common::Preferences::bShowEmptyFields = false;
    Common::Preferences::bShowRatingInReferenceViews = false;
    EXPECT_THAT(titles(), ElementsAre("Title", "Journal", "Tertiary Author"));
    EXPECT_EQ(table().selectedField(), Field::Title);
}

// A field that the user labelled at length shows its label cut short with an ellipsis, and whole in its
// tooltip, where the label was cut off at the row's edge.
TEST_F(FieldTable, ALongLabelIsCutShortAndWholeInItsTooltip)
{
    const std::string label =
        "The title of the work as it was given by its publisher, in its own language and "
        "script, before any translation or transliteration of it";
    // The label belongs to the reference type, not to this record or window, so the guard below
    // puts "Title" back even if an assertion ends the test early.
    ASSERT_EQ(GetRefTypeService()->SetFieldLabel(gDefaultRefType, Field::Title, label), Status::Ok);
    const auto restore = qScopeGuard([] {
        EXPECT_EQ(GetRefTypeService()->SetFieldLabel(gDefaultRefType, Field::Title, "Title"), Status::Ok);
    });
    open(add({{Field::Title, L"T"}}));
    const ElidingLabel* title = nullptr;
    for (const QMRefItemCell* row : table().rows()) {
        if (row->fieldID() == Field::Title)
            title = row->findChild<ElidingLabel*>();
    }
    ASSERT_TRUE(title);
    // text() keeps the whole label, and shownText() is what fits. The next checks ask that the cut
    // text ends in an ellipsis (U+2026) and is no wider than the room inside the label.
    EXPECT_EQ(title->text().toStdString(), label);
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->shownText()), title->contentsRect().width());
    const QPoint middle = title->rect().center();
    // The tooltip is asked for with the event that resting the mouse would bring, so the test
    // needn't wait. sendEvent takes a receiver that isn't const, hence the cast.
    QHelpEvent tip(QEvent::ToolTip, middle, title->mapToGlobal(middle));
    QApplication::sendEvent(const_cast<ElidingLabel*>(title), &tip);
    EXPECT_EQ(QToolTip::text().toStdString(), label);
    QToolTip::hideText();
}

// Past the last row and before the first, Tab and Shift+Tab leave the fields for the window's other controls.
TEST_F(FieldTable, KeysGoDownTheRowsAndOutPastTheirEnds)
{
    Common::Preferences::bShowEmptyFields = false;
    open(add({{Field::Author, L"Li"}, {Field::Year, L"2001"}, {Field::Notes, L"Last"}}));
    // Tells where the keyboard is in one string: the selected text while it is in the table, since
    // entering a field by these keys selects its text, or else the class of the widget that has
    // it.
    const auto focused = [] {
        QWidget* focus = QApplication::focusWidget();
        return table().isAncestorOf(focus) ? selectedText() : QString(focus->metaObject()->className());
    };
    // The steps form one walk, each starting where the last ended. From "Li", Tab goes to "2001",
    // Ctrl+End to "Last", and Tab from there out to the tab bar; the rest goes back in, up to the
    // top and out at the other end.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* focus;
    } steps[] = {{Qt::Key_Tab, {}, "2001"},
                 {Qt::Key_End, Qt::ControlModifier, "Last"},
                 {Qt::Key_Tab, {}, "QTabBar"},
                 {Qt::Key_Backtab, {}, "Last"},
                 {Qt::Key_Home, Qt::ControlModifier, "Li"},
                 {Qt::Key_Backtab, {}, "QToolButton"},
                 {Qt::Key_Tab, {}, "Li"}};
    for (const auto& [key, modifiers, focus] : steps) {
        press(key, modifiers);
        EXPECT_EQ(focused(), focus);
    }
    // Walking through the rows selects text but changes none, so there must be nothing to save.
    EXPECT_FALSE(stateOf("file.save").enabled);
}

// Without Ctrl, Home and End keep to the field that has the caret. "x" typed after End and "y"
// after Home give "yMiddlex", and the Author row above stays as it was.
TEST_F(FieldTable, HomeAndEndMoveWithinTheField)
{
    Common::Preferences::bShowEmptyFields = false;
    open(add({{Field::Author, L"Li"}, {Field::Title, L"Middle"}, {Field::Notes, L"Last"}}));
    table().selectRow(Field::Title);
    press(Qt::Key_End);
    type("x");
    press(Qt::Key_Home);
    type("y");
    EXPECT_EQ(shown(Field::Title), "yMiddlex");
    EXPECT_EQ(shown(Field::Author), "Li");
}

// Typing the start of a known term fills in the rest as a selection, so that going on typing
// replaces it. The terms come from the other record stored in the same library.
TEST_F(FieldTable, CompletesTerms)
{
    // The last author begins with U+20BB7, a character that takes two UTF-16 units, to check
    // further down that the completion doesn't cut it in half.
    add({{Field::Author, L"Smith\rSmithson\rSmyth\r\U00020BB7da"}, {Field::SecondaryTitle, L"Nature"}});
    open(add({{Field::Title, L"Typing"}}));
    // In each case some text is typed, a key pressed and perhaps more typed. "smi" and Shift,
    // which does nothing, shows "Smith" with "th" selected; an "x" then gives "smix", the case
    // being as typed again. Backspace and Escape drop the suggestion, Down, Up and End move among
    // the matching terms, and Right and Return accept it, Return also starting a new line for the
    // next author.
    const struct {
        const char* typed;
        Qt::Key key;
        const char *thenTyped, *text, *selected;
    } cases[] = {
        {"smi", Qt::Key_Shift, "", "Smith", "th"},
        {"smi", Qt::Key_Shift, "x", "smix", ""},
        {"smi", Qt::Key_Backspace, "", "smi", ""},
        {"smi", Qt::Key_Escape, "", "smi", ""},
        {"smi", Qt::Key_Down, "", "Smithson", "thson"},
        {"sm", Qt::Key_End, "", "Smyth", "yth"},
        {"sm", Qt::Key_Up, "", "Smith", "ith"},
        {"smi", Qt::Key_Right, "y", "Smithy", ""},
        {"smi", Qt::Key_Return, "smy", "Smith\nSmyth", "th"},
    };
    for (const auto& each : cases) {
        // The field is emptied so that each case starts a term of its own rather than adding to
        // the last one.
        table().textOf(Field::Author)->clear();
        type(Field::Author, each.typed);
        press(each.key);
        type(each.thenTyped);
        EXPECT_EQ(shown(Field::Author), each.text);
        EXPECT_EQ(selectedText(), each.selected) << each.text;
    }

    // In this field Return accepts the term and adds no line.
    type(Field::SecondaryTitle, "na");
    press(Qt::Key_Return);
    EXPECT_EQ(shown(Field::SecondaryTitle), "Nature");

    table().textOf(Field::Author)->clear();
    table().selectRow(Field::Author);
    // An input method first shows a text being composed, which isn't in the field yet and must
    // bring no suggestion. Once the character is committed, the term is completed by what follows
    // it, "da".
    QInputMethodEvent composing("s", {}), committed;
    QApplication::sendEvent(QApplication::focusWidget(), &composing);
    EXPECT_EQ(shown(Field::Author), "");
    committed.setCommitString("\U00020BB7");
    QApplication::sendEvent(QApplication::focusWidget(), &committed);
    EXPECT_EQ(selectedText(), "da");

    // With suggestions turned off the text stays just as typed, in its own case.
    Common::Preferences::bSuggestTerms = false;
    table().textOf(Field::Author)->clear();
    type(Field::Author, "smi");
    EXPECT_EQ(shown(Field::Author), "smi");
}

// A term that the library doesn't know yet, and a link, are marked in the layout alone: opening
// the reference leaves nothing to save.
TEST_F(FieldTable, MarksNewTermsAndLinksWithoutStoringTheMarks)
{
    add({{Field::Author, L"Smith"}});
    const RecordId id = add({{Field::Notes, L"See https://example.org/a.\u00A0Now"}});
    // The authors are changed as a sync would change them, and "Jones; Brown" still counts as new
    // when the window opens. It is one term, since "\r" parts authors and a semicolon doesn't.
    changeOutside(id, Field::Author, L"Smith\rJones; Brown");
    open(id);
    settle();
    EXPECT_THAT(markedTexts(*table().textOf(Field::Author)), ElementsAre("Jones; Brown"));
    // The link ends before the full stop and the no-break space that follow it in the text.
    EXPECT_THAT(markedTexts(*table().textOf(Field::Notes)), ElementsAre("https://example.org/a"));
    EXPECT_FALSE(stateOf("file.save").enabled);

    // "e" is added to the last author, which makes it "Jones; Browne". After the save that term is
    // known to the library, so its mark is gone.
    type(Field::Author, "e");
    type(Field::Notes, "!");
    ASSERT_TRUE(run("file.save"));
    EXPECT_EQ(RecordOf(id).GetField(Field::Author), L"Smith\rJones; Browne");
    EXPECT_EQ(RecordOf(id).GetField(Field::Notes), L"See https://example.org/a.\u00A0Now!");
    EXPECT_THAT(markedTexts(*table().textOf(Field::Author)), IsEmpty());
}

// A link takes the colour of a theme that the desktop turns to while its field shows.
TEST_F(FieldTable, ALinkFollowsAChangeOfTheme)
{
    open(add({{Field::Notes, L"See https://example.org/a"}}));
    settle();
    const QPalette usual = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(usual); }); // for the tests that follow
    QPalette dark = usual;
    // Just the link colour differs from the usual palette, so the colour read below can have come
    // from nowhere else.
    dark.setColor(QPalette::Link, QColor(29, 153, 243));
    QApplication::setPalette(dark);
    settle();
    const QTextBlock block = table().textOf(Field::Notes)->document()->begin();
    // One mark is expected, the link; the assertion also guards front() below against an empty
    // list.
    ASSERT_EQ(block.layout()->formats().size(), 1);
    EXPECT_EQ(block.layout()->formats().front().format.foreground().color(), QColor(29, 153, 243));
}

// Its layout is kept from keystroke to keystroke: the caret and the row's height must still follow the text.
TEST_F(FieldTable, ALongParagraphGrowsItsRowAndPlacesItsCaretAsItIsTypedIn)
{
    std::wstring notes;
    // The phrase has 27 characters, so 112 of them make 3024. Position 999, used below, is 37
    // times 27 and so falls right before "words".
    while (notes.size() < 3000)
        notes += L"words on a line that wraps ";
    open(add({{Field::Notes, CStyledString(notes)}}));
    QMRefAutoCompleteText& edit = *table().textOf(Field::Notes);
    const QMRefItemCell& row = *table().rowOf(Field::Notes);
    table().selectRowUsingFieldID(Field::Notes, 999, 0); // Before a word.
    settle();
    const QTextLayout& layout = *edit.document()->begin().layout();
    const int lines = layout.lineCount(), height = row.height();
    // Types until the paragraph takes one more line. The limit of 200 rounds, 4000 characters,
    // makes the test fail rather than run on for ever if the count of lines never changes.
    for (int typed = 0; layout.lineCount() == lines && typed < 200; ++typed)
        type("https://example.org ");
    settle();
    EXPECT_EQ(layout.lineCount(), lines + 1);
    // Lines count from 0, so lineAt(lines) is the one just gained, and the row must have grown by
    // its height exactly.
    EXPECT_EQ(row.height() - height, qRound(layout.lineAt(lines).height()));
    EXPECT_THAT(markedTexts(edit), testing::Each("https://example.org"));

    // Where a layout made afresh puts it.
    const std::unique_ptr<QTextDocument> copy(edit.document()->clone());
    // Margin and width decide where the lines break, so the copy gets those of the field. Asking
    // for documentSize makes it lay out in full before a line is looked up.
    copy->setDocumentMargin(edit.document()->documentMargin());
    copy->setTextWidth(edit.document()->textWidth());
    copy->documentLayout()->documentSize();
    const int caret = edit.textCursor().position();
    const QTextLine line = copy->begin().layout()->lineForTextPosition(caret);
    // The caret's rectangle is in whole pixels while the layout uses fractions, hence the
    // rounding; the line's place is relative to the text, so the margin is added.
    EXPECT_EQ(edit.cursorRect().left(), qRound(line.cursorToX(caret) + copy->documentMargin()));
    EXPECT_EQ(edit.cursorRect().top(), qRound(line.y() + copy->documentMargin()));
}

TEST_F(FieldTable, PastesCharacterStylesAndNothingElse)
{
    const ReferenceEditor& editor = open(add({{Field::Title, L"T"}}));
    // The clipboard takes ownership of the data, so it is never deleted here. It holds the same
    // text twice, as HTML and plain.
    auto* data = new QMimeData;
    data->setHtml("<a href='x' style='color:red;text-decoration:none'>a</a><br><i>b</i><img src='y'>");
    data->setText("a\r\nb");
    QApplication::clipboard()->setMimeData(data);
    table().selectRow(Field::Notes);
    EXPECT_TRUE(run("edit.paste"));
    table().selectRow(Field::Abstract);
    EXPECT_TRUE(run("edit.pasteAsPlainText"));
    // Paste reads the HTML: the break becomes "\r" and the italics stay, while the link, its
    // colour and the image are dropped. Pasting as plain text turns "\r\n" into a single "\r".
    EXPECT_EQ(editor.record().GetField(Field::Notes),
              CStyledString(L"a\r") + CStyledString(L"b", {Face::Italic}));
    EXPECT_EQ(editor.record().GetField(Field::Abstract), L"a\rb");
}

// Text typed over a selection takes the style of its first character, not its last; a style chosen before
// typing applies, and Undo gives back what was there with its styles.
TEST_F(FieldTable, TextTypedOverASelectionTakesTheStyleOfItsFirstCharacter)
{
    // This title has 23 characters, 11 plain and 12 italic; the next has 14, 6 italic and 8 plain.
    // A selection of the full length thus covers both styles.
    const CStyledString endsItalic =
        CStyledString(L"A study of ") + CStyledString(L"Mus musculus", {Face::Italic});
    const CStyledString startsItalic = CStyledString(L"Nature", {Face::Italic}) + CStyledString(L" reviews");
    // With 8 and 10, "of Mus mus" is replaced: the "o" is plain, so "x" is plain and "culus" stays
    // italic. With 23 and 0 nothing is selected, and the "s" takes the italics before the caret
    // plus the underline chosen.
    const struct {
        CStyledString title;
        int start, length;
        const char* style; // Chosen between selecting and typing.
        QString keys;
        CStyledString typed;
    } cases[] = {
        {endsItalic, 0, 23, nullptr, "New", L"New"},
        {endsItalic, 0, 23, nullptr, "\r", L"\r"},
        {endsItalic, 8, 10, nullptr, "x",
         CStyledString(L"A study x") + CStyledString(L"culus", {Face::Italic})},
        {startsItalic, 0, 14, nullptr, "New", CStyledString(L"New", {Face::Italic})},
        {endsItalic, 0, 23, "edit.bold", "New", CStyledString(L"New", {Face::Bold})},
        {endsItalic, 0, 23, "edit.superscript", "2", CStyledString(L"2", {Face::Superscript})},
        {endsItalic, 23, 0, "edit.underline", "s",
         endsItalic + CStyledString(L"s", {Face::Italic | Face::Underline})},
    };
    for (const bool inQuickEdit : {false, true}) {
        for (const auto& each : cases) {
            SCOPED_TRACE((inQuickEdit ? "Quick Edit: " : "") + each.keys.toStdString() + " at " +
                         std::to_string(each.start));
            const RecordId id = add({{Field::Title, each.title}});
            const ReferenceEditor& editor = inQuickEdit ? quickEdit(id) : open(id);
            QMRefAutoCompleteText& field = *table().textOf(Field::Title);
            table().selectRowUsingFieldID(Field::Title, each.start, each.length);
            if (each.style)
                EXPECT_TRUE(run(each.style));
            type(each.keys);
            EXPECT_EQ(runs(editor.record().GetField(Field::Title)), runs(each.typed));
            // Choosing a style and typing may be separate steps of Undo, so it is repeated until
            // nothing is left to undo.
            while (field.document()->isUndoAvailable())
                field.undo();
            EXPECT_EQ(runs(editor.record().GetField(Field::Title)), runs(each.title));
            // The edits are given up before the next case opens its own record, so that no
            // question about saving comes up between them.
            editors().discardEditsOf(*library->currentRecordList());
        }
    }
}

// A key held with Ctrl that is no command types nothing, over a selection as anywhere else: the field keeps
// its text and its selection.
TEST_F(FieldTable, AControlKeyThatIsNoCommandLeavesTheSelectionAsItIs)
{
    const CStyledString title = CStyledString(L"Kept ") + CStyledString(L"whole", {Face::Italic});
    const RecordId id = add({{Field::Title, title}});
    const ReferenceEditor& editor = open(id);
    QMRefAutoCompleteText& field = *table().textOf(Field::Title);
    // The title has 10 characters, so all of it is selected and a character typed by mistake would
    // replace everything.
    table().selectRowUsingFieldID(Field::Title, 0, 10);
    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        QTest::keyClick(&field, Qt::Key_Semicolon, held);
        EXPECT_EQ(runs(editor.record().GetField(Field::Title)), runs(title));
        EXPECT_EQ(field.textCursor().selectedText(), "Kept whole");
    }
}

// Terms chosen in the term lists take the place of the field's selection and stay selected, so that the
// next choice replaces them rather than adding to them.
TEST_F(FieldTable, TermsPutInAFieldReplaceItsSelectionAndStaySelected)
{
    const ReferenceEditor& editor = open(add({{Field::Keywords, L"mice\rrats\rvoles"}}));
    // "mice" and its "\r" take 5 characters, so the 4 from there are "rats".
    table().selectRowUsingFieldID(Field::Keywords, 5, 4);
    table().ReplaceSelectionWithText("moles\rshrews");
    EXPECT_EQ(shown(Field::Keywords), "mice\nmoles\nshrews\nvoles");
    EXPECT_EQ(selectedText(), QString("moles") + QChar::ParagraphSeparator + "shrews");
    table().ReplaceSelectionWithText("bats");
    // An empty text isn't taken as a deletion: "bats" stays in the field and selected.
    table().ReplaceSelectionWithText("");
    EXPECT_EQ(shown(Field::Keywords), "mice\nbats\nvoles");
    EXPECT_EQ(selectedText(), "bats");
    EXPECT_EQ(editor.record().GetField(Field::Keywords).text(), L"mice\rbats\rvoles");
}

TEST_F(FieldTable, TakesNoMoreThanAFieldHolds)
{
    // A field holds 65536 characters. The text leaves room for 6, so of "1234567" the 7 is
    // refused; a break at every 50th position makes it many short paragraphs.
    std::wstring text(65530, L'x');
    for (std::size_t at = 50; at < text.size(); at += 50)
        text[at] = L'\r';
    open(add({{Field::Notes, text}}));
    type(Field::Notes, "1234567");
    EXPECT_TRUE(shown(Field::Notes).endsWith("x123456"));
    // The last four characters, "3456", are selected. Pasting eight over them leaves room for
    // four, so "abcd" goes in and the rest is dropped, with an alert for this as for the typing.
    table().selectRowUsingFieldID(Field::Notes, 65532, 4);
    QApplication::clipboard()->setText("abcdefgh");
    EXPECT_TRUE(run("edit.paste"));
    EXPECT_TRUE(shown(Field::Notes).endsWith("x12abcd"));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"too much text"), HasSubstr(L"too much text")));
}

// Names aren't prose: the authors, though no word of theirs is in a dictionary, are passed over
// and the check stops first in the title.
TEST_F(FieldTable, ChecksTheSpellingOfProseOnly)
{
    const ReferenceEditor& editor = open(add({{Field::Author, L"Qzxwv, Jjkk"},
                                              {Field::Title, L"The speling of wrods"},
                                              {Field::Notes, L"Nnoted"}}));
    const auto word = [&] {
        return editor.table().textOf(editor.table().selectedField())->textCursor().selectedText();
    };
    SpellingPanel& panel = SpellingPanel::shared();
    ASSERT_TRUE(run("tools.spellCheck"));
    EXPECT_EQ(word(), "speling");
    panel.findChild<QLineEdit*>()->setText("use");
    click(panel, "Change");
    EXPECT_EQ(word(), "wrods");
    click(panel, "Find Next");
    EXPECT_EQ(word(), "Nnoted");
    click(panel, "Find Next");
    // "Nnoted" was the last word in doubt. The panel closes by itself, and the table goes back to
    // the field that was selected as the check began.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"The spell check is complete."));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(editor.record().GetField(Field::Title), L"The use of wrods");
    EXPECT_EQ(editor.table().selectedField(), Field::Author);

    // Now the check starts from the selected notes. Yes to the question at its end carries it on
    // through the rest of the record, where "wrods", left unchanged above, is found again.
    editor.table().selectRow(Field::Notes, true);
    ASSERT_TRUE(run("tools.spellCheck", editor.table().window()));
    alerts.answer(L"Yes");
    click(panel, "Find Next");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"complete for selection")));
    EXPECT_EQ(word(), "wrods");
    panel.close();
}

// Go To opens over the window whose reference it searches, as a dialog over its parent, wherever that
// window is, where it opened in the middle of the screen.
TEST_F(FieldTable, GoToOpensOverItsWindow)
{
    open(add({{Field::Title, L"Cell to cell"}}));
    QWidget& window = *table().window();
    const QRect screen = window.screen()->availableGeometry();
    // Made small and put in the corner, the window doesn't cover the middle of the screen;
    // otherwise a panel centred on the screen would pass as well.
    window.resize(window.minimumSizeHint());
    window.move(screen.topLeft() + QPoint(10, 10));
    ASSERT_FALSE(window.frameGeometry().contains(screen.center()));
    ASSERT_TRUE(run("references.goTo"));
    const auto windows = QApplication::topLevelWidgets();
    QWidget& panel =
        **std::ranges::find_if(windows, [](QWidget* w) { return w->inherits("QMGoToDialogController"); });
    EXPECT_TRUE(window.frameGeometry().contains(panel.geometry().center()))
        << panel.geometry().center().x() << "," << panel.geometry().center().y();
    panel.close();
}

// The search starts at the caret, after "Cel", so it finds the second "cell" first, then "CELL" in
// the notes, and wraps round to "Cell" in the title. Case makes no difference.
TEST_F(FieldTable, GoToWrapsRoundAndSaysWhenThereIsNothing)
{
    const ReferenceEditor& editor = open(add({{Field::Title, L"Cell to cell"}, {Field::Notes, L"CELLS"}}));
    table().selectRowUsingFieldID(Field::Title, 3, 0);
    ASSERT_TRUE(run("references.goTo"));
    const auto windows = QApplication::topLevelWidgets();
    QWidget& panel =
        **std::ranges::find_if(windows, [](QWidget* w) { return w->inherits("QMGoToDialogController"); });
    auto& text = *panel.findChild<QComboBox*>();
    text.setEditText("cell");
    for (const char* found : {"cell", "CELL", "Cell", "cell"}) {
        QTest::keyClick(&text, Qt::Key_Return);
        EXPECT_EQ(editor.table().textOf(editor.table().selectedField())->textCursor().selectedText(), found);
    }
    text.setEditText("tissue");
    click(panel, "Next");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"The search term was not found in this record."));
    // Four searches for "cell" and a vain one for "tissue" leave a single entry in the list of the
    // box.
    EXPECT_EQ(text.count(), 1);
}

// Leaving the text for another control searches as Return does; a click on Next searches once, not again
// for the text losing the focus.
TEST_F(FieldTable, GoToSearchesWhenTheTextIsLeft)
{
    const ReferenceEditor& editor = open(add({{Field::Title, L"Cell to cell"}, {Field::Notes, L"CELLS"}}));
    table().selectRowUsingFieldID(Field::Title, 3, 0);
    ASSERT_TRUE(run("references.goTo"));
    const auto windows = QApplication::topLevelWidgets();
    QWidget& panel =
        **std::ranges::find_if(windows, [](QWidget* w) { return w->inherits("QMGoToDialogController"); });
    const auto found = [&] {
        return editor.table().textOf(editor.table().selectedField())->textCursor().selectedText();
    };
    QComboBox& text = *panel.findChild<QComboBox*>();
    text.setEditText("cell");
    activate(&panel); // A panel counts as active while its window is: wait until it has the keys itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.hasFocus(); }));
    // Tab takes the keyboard out of the text, which must set off the search just as Return would.
    QTest::keyClick(&text, Qt::Key_Tab);
    EXPECT_EQ(found(), "cell");
    EXPECT_FALSE(text.hasFocus());

    text.setFocus(Qt::TabFocusReason);
    const auto buttons = panel.findChildren<QPushButton*>();
    QPushButton& next =
        **std::ranges::find_if(buttons, [](QPushButton* b) { return b->text().remove('&') == "Next"; });
    // The click takes the search from "cell" to "CELL", one step. If losing the focus had searched
    // too, it would have gone on to "Cell" in the title.
    QTest::mouseClick(&next, Qt::LeftButton);
    EXPECT_EQ(found(), "CELL");
    EXPECT_TRUE(text.hasFocus());
    // Closing the panel takes the focus from the text as well, and that must not search either.
    panel.close();
    EXPECT_EQ(found(), "CELL");
}
