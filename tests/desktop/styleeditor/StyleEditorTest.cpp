/*
 * Drives the windows of the style editor as a user would and checks the outcome in the controls of
 * the page shown, in the BibStyleRec of the window's document, and in the style file read back or
 * formatted into samples. A page's controls reach the document when another page is shown, the
 * preview is refreshed or the style is saved, so many tests call showPanel(0) before they look at
 * the record. Dialogs and alerts block the command that opens them, so their answers are set up
 * beforehand. A test that closes an edited window clears the edited mark first or supplies the
 * answer to the question about saving.
 */
#include "bibstyle/BibStyleRec.h"
#include "bibstyle/StyleFile.h"
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/content/manager/ContentManagerWindow.h"
#include "desktop/content/manager/StylePreview.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/styleeditor/StyleEditorFeature.h"
#include "desktop/styleeditor/pages/StyleCategoriesPage.h"
#include "desktop/styleeditor/pages/StyleTemplatePage.h"
#include "desktop/styleeditor/pages/TemplateField.h"
#include "desktop/styleeditor/window/QMStyleEditorController.h"
#include "desktop/styleeditor/window/StyleEditorTree.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/RefTypesMap.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "sharedkit/HelpBook.h"
#include "support/ApplicationFont.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/application/ApplicationTest.h"
#include "widgets/forms/NarrowPopup.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <sstream>

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

namespace {

// The helpers are static so that lambdas without a captured this, such as those in the table of
// formatter cases, can call them. Apart from stored() and formatted(), which read files, they work
// on a live window, and most look only at the page it shows, so showPanel has to come first.
class StyleEditor : public ApplicationTest {
protected:
    static StyleEditorFeature& editors()
    {
        // The pointer found is dereferenced at once, so a StyleEditorFeature has to be registered
        // as the provider of IStyleEditors by the time a test asks.
        return *dynamic_cast<StyleEditorFeature*>(Providers::application().find<IStyleEditors>());
    }

    static ContentFiles& styles() { return ContentManagerFactory::shared().files(ContentKind::Style); }

    // Takes the last window of the list as the one just opened. The reference is good until the
    // window has been closed and dropped from the list, so nothing may use it after
    // closeAndForget.
    static QMStyleEditorController& edit(const QString& name)
    {
        editors().edit(ContentKind::Style, name);
        EXPECT_FALSE(editors().windows().empty());
        return *editors().windows().back();
    }

    template <class Control = QWidget>
    static Control& control(QMStyleEditorController& window, const char* label, int which = 0)
    {
        // Controls are found by object name, which on these pages is the label's text, and only
        // within the page shown. Several may share a name: on the list pages "Lists of at least
        // (names):" belongs to the first separator set at 0, to the second at 1 and to the
        // abbreviation at 2.
        const auto found = window.currentPanel()->findChildren<Control*>(label);
        EXPECT_GT(found.size(), which) << label;
        return *found.at(which);
    }

    // A button's title as it reads, without the mark of its key.
    static QString shown(const QAbstractButton& button) { return button.text().remove('&'); }

    // As the user clicks it.
    static void click(QMStyleEditorController& window, const QString& title)
    {
        // Radio buttons and check boxes count as buttons here, so a click on a box that is already
        // checked clears it. Key marks are removed on both sides, because a localized title may
        // carry one. The first match is taken; a title that occurs twice on a page needs a search
        // of its own.
        for (auto* button : window.currentPanel()->findChildren<QAbstractButton*>()) {
            if (shown(*button) == QString(title).remove('&')) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    static void choose(QComboBox& popup, const QString& title)
    {
        const int index = popup.findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popup.setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so a
        // handler connected to it would miss the change without this.
        emit popup.activated(index);
    }

    // Sets the own order of the sort page shown in the Sort Options dialog, a field and its order a level;
    // the language is the last but one of the list, whose id goes into `locale`.
    static void chooseSortKeys(QMStyleEditorController& window,
                               const std::vector<std::pair<QString, QString>>& levels, bool ok = true,
                               QString* locale = nullptr)
    {
        // The handler is set up before the click at the end, because the dialog runs inside that
        // click and returns only once it has been answered. The pointer locale is written during
        // the click as well, so the caller can read it as soon as this returns.
        OnNextDialog([levels, ok, locale](QDialog& sheet) {
            auto popups = sheet.findChildren<QComboBox*>();
            // The pop-ups come in pairs, field then direction, with the language after them all:
            // level 0 uses pop-ups 0 and 1, level 1 uses 2 and 3. Levels beyond those given keep
            // what the dialog showed.
            for (std::size_t level = 0; level < levels.size(); ++level) {
                choose(*popups.at(2 * level), levels[level].first);
                choose(*popups.at(2 * level + 1), levels[level].second);
            }
            QComboBox& language = *popups.back();
            language.setCurrentIndex(language.count() - 2);
            if (locale)
                *locale = language.currentData().toString();
            ok ? sheet.accept() : sheet.reject();
        });
        click(window, qLocalString("S&ort Options..."));
    }

    // Key events take the same way as real typing, through the field's validator and its signals
    // for edited text, which setText would pass by. The selection makes the text replace what was
    // there. The end of editing is not signalled, since the focus stays where it is.
    static void type(QLineEdit& field, const QString& text)
    {
        field.selectAll();
        QTest::keyClicks(&field, text);
    }

    // Has to come before the command that opens the dialog. The proposed name is read before it is
    // overwritten, and the pointer must stay valid until the dialog has been answered.
    static void nameInSaveAs(const QString& name, QString* proposed = nullptr)
    {
        OnNextDialog([name, proposed](QDialog& sheet) {
            auto* field = sheet.findChild<QLineEdit*>("name");
            if (proposed)
                *proposed = field->text();
            field->setText(name);
            sheet.accept();
        });
    }

    static void closeAndForget(QMStyleEditorController& window)
    {
        window.close();
        // The window leaves the list only once events have been processed, so the wait keeps a
        // later look at windows().back() from finding the closed one.
        EXPECT_TRUE(QTest::qWaitFor([] { return editors().windows().empty(); }));
    }

    // The samples of the preview in the style that this file holds.
    static QString formatted(const CPath& style)
    {
        // Works from the file alone, so edits that an open window hasn't saved don't show. The
        // plain text drops faces but keeps tabs and line breaks, which the expected strings rely
        // on.
        QTextDocument document;
        MakeStylePreview(style, document);
        return document.toPlainText();
    }

    // Reads the file anew at each call and returns a record of its own, independent of any window.
    // A style that can't be read fails the test but still returns, with whatever the record then
    // holds.
    static Orvane::BibStyleRec stored(const QString& name)
    {
        Orvane::BibStyleRec style;
        EXPECT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf(name), style));
        return style;
    }
};

// On a screen narrower than the window would like to be the topics keep the width of their names, where the
// list was squeezed with the pages and cut the longest short.
TEST_F(StyleEditor, ShowsTheTopicsWholeOnASmallScreen)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    // Lets the layout run, as the positions measured below are settled only then.
    QApplication::processEvents();
    QTreeWidget& topics = window.pageTree();
    // The test proves something only where the window can't have its full width, so a larger
    // screen stops it rather than letting it pass for nothing.
    ASSERT_LT(window.screen()->availableGeometry().width(), 980) << "the test screen is small";
    for (QTreeWidgetItemIterator each(&topics); *each; ++each) {
        // The left edge already includes the indentation of a topic below another, so adding the
        // width of its text gives the point where the name ends.
        const QRect shown = topics.visualItemRect(*each);
        EXPECT_LE(shown.left() + topics.fontMetrics().horizontalAdvance((*each)->text(0)),
                  topics.viewport()->width())
            << (*each)->text(0).toStdString();
    }
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()))
        << window.frameGeometry().width();
    closeAndForget(window);
}

// At a large font on a small screen every page fits the window and the window the screen: the form pages'
// long rows go under their labels, the templates' and categories' tool rows go on in a second line and the
// long check boxes in more lines, where the window was 1022 pixels wide at 16 on an 800-pixel screen.
TEST_F(StyleEditor, EachPageFitsASmallScreenAtALargeFont)
{
    const int pixels = 16;
    // Set before the launch so that the windows are built with it, and held as a local for the
    // length of the test.
    const ApplicationFont font(pixels);
    launch();
    QMStyleEditorController& window = edit("Chicago 17th Footnote");
    for (int panel = 0; panel < kStylePanelCount; ++panel) {
        window.showPanel(panel);
        QApplication::processEvents();
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window.frameGeometry()))
            << window.frameGeometry().width() << " at " << pixels << ", page " << panel;
        const QWidget& page = *window.panel(panel);
        for (const QWidget* control : page.findChildren<QWidget*>()) {
            // Only direct children are measured: the geometry of a control deeper down is relative
            // to its own parent and can't be compared with the edge of the page.
            if (!control->isVisibleTo(&page) || control->parentWidget() != &page)
                continue;
            EXPECT_LE(control->geometry().right(), page.contentsRect().right())
                << control->metaObject()->className() << " at " << pixels << ", page " << panel;
        }
        for (const QCheckBox* box : page.findChildren<QCheckBox*>()) {
            const std::string name = box->text().toStdString();
            if (!box->isVisibleTo(&page))
                continue;
            // A box that can wrap needs the height its text takes at the width it got; one that
            // can't needs the full width of its single line.
            if (box->hasHeightForWidth())
                EXPECT_GE(box->height(), box->heightForWidth(box->width())) << name << " at " << pixels;
            else
                EXPECT_GE(box->width(), box->sizeHint().width()) << name << " at " << pixels;
        }
        // A pop-up shows its item whole, or cut short with an ellipsis and whole in its tooltip.
        for (QComboBox* popup : page.findChildren<QComboBox*>()) {
            // Compares what is drawn with the item itself; a pop-up that shows its item whole
            // needs no tooltip and is passed over.
            const QString shown = ShownPopupText(*popup);
            if (!popup->isVisibleTo(&page) || shown == popup->currentText())
                continue;
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString() << ", page " << panel;
            const QPoint middle = popup->rect().center();
            QHelpEvent tip(QEvent::ToolTip, middle, popup->mapToGlobal(middle));
            // No mouse rests on the pop-up in a test, so the help event is sent directly, and
            // QToolTip holds the text shown in answer to it.
            QApplication::sendEvent(popup, &tip);
            EXPECT_EQ(QToolTip::text(), popup->currentText()) << " at " << pixels << ", page " << panel;
            // Otherwise a pop-up that shows no tooltip could be compared with the text left by the
            // one before.
            QToolTip::hideText();
        }
    }
    closeAndForget(window);
}

TEST_F(StyleEditor, AShippedStyleIsSavedAsAFavouriteCopyAndStaysAsItWas)
{
    launch();
    const CPath shipped = styles().pathOf("APA 6th");
    // The bytes are kept, not the parsed record, so that even a rewrite with the same content but
    // another layout would be noticed at the end.
    const auto original = CFileUtils::read(shipped);
    QMStyleEditorController& window = edit("APA 6th");
    // The [*] is Qt's place for the edited mark. windowTitle() returns it as written, so the title
    // compares equal whether the style is edited or not.
    EXPECT_EQ(window.windowTitle(), "APA 6th[*]");
    const QSize screen = window.screen()->availableGeometry().size();
    // boundedTo takes the smaller of each dimension, so the size comes back unchanged only if
    // neither width nor height exceeds the screen's.
    EXPECT_EQ(window.size().boundedTo(screen), window.size()) << "it fits the screen";
    EXPECT_EQ(window.pageTree().currentItem()->text(0), "About This Style");
    EXPECT_FALSE(window.isWindowModified());

    window.showPanel(4);
    click(window, "Abbreviation 1");
    EXPECT_TRUE(window.isWindowModified());
    // The style is edited, yet Save stays off, because a shipped style can be kept only under
    // another name. Save As is the way on, and it makes the window continue with the new file.
    EXPECT_FALSE(stateOf("file.save", &window).enabled);
    QString proposed;
    nameInSaveAs("My Journal", &proposed);
    EXPECT_TRUE(run("file.saveAs", &window));
    EXPECT_EQ(proposed, "APA 6th Copy");
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(window.windowTitle(), "My Journal[*]");

    EXPECT_EQ(CFileUtils::read(shipped), original);
    // Both sides are made canonical so that a symbolic link on the way to the folder can't make
    // equal folders look different.
    EXPECT_EQ(styles().pathOf("My Journal").get_item(CPath::item_parent).canonical(),
              Orvane::StyleUtils::UserStylesFolder().canonical());
    EXPECT_TRUE(styles().getFavorites().contains("My Journal"));
    EXPECT_EQ(stored("My Journal").journalNames.format, Orvane::JournalFormat::Abbreviation1);
    closeAndForget(window);
}

TEST_F(StyleEditor, SaveACopyWritesAnotherFileAndTheStyleGoesOnBeingEdited)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(4);
    click(window, "Abbreviation 1");
    const CPath copy = Orvane::StyleUtils::UserStylesFolder() / L"For Review.qms";
    // The answer is queued before the command runs. The panels asked for are taken afterwards to
    // check what the user would have been offered: the folder of the user's styles, the name with
    // Copy added and the single file type.
    filePanels.answer(copy);
    ASSERT_TRUE(stateOf("file.saveACopy", &window).enabled);
    EXPECT_TRUE(run("file.saveACopy", &window));
    const std::vector<FilePanel> asked = filePanels.takePanels();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FilePanel::Kind::Save);
    EXPECT_EQ(asked[0].folder, Orvane::StyleUtils::UserStylesFolder());
    EXPECT_EQ(asked[0].name, L"APA 6th Copy");
    ASSERT_EQ(asked[0].types.size(), 1u);
    EXPECT_EQ(asked[0].types[0].extensions, std::vector<std::wstring>{L"qms"});

    // The edit is in the copy, while the window keeps its title and its edited mark. Unlike Save
    // As, the command also leaves the favourites alone.
    EXPECT_EQ(stored("For Review").journalNames.format, Orvane::JournalFormat::Abbreviation1);
    EXPECT_EQ(window.windowTitle(), "APA 6th[*]");
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_FALSE(styles().getFavorites().contains("For Review"));
    // APA 6th itself still has an unsaved change, so closing asks about it; the answer has to be
    // waiting by then.
    alerts.answer(L"Don't Save");
    closeAndForget(window);
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(HasSubstr(L"the changes you made to \"APA 6th\"")));
}

// Loading a page and storing it again must lose nothing, for styles that differ in how they cite.
// A control that can't show a value would otherwise overwrite it merely because its page was
// opened.
TEST_F(StyleEditor, VisitingEveryPageChangesNothing)
{
    launch();
    for (const QString name : {"Numbered", "APA 6th", "Chicago 17th Footnote", "Vancouver"}) {
        SCOPED_TRACE(name.toStdString());
        QMStyleEditorController& window = edit(name);
        // Each page shown makes the window leave the one before, which gives every page its chance
        // to store. The return to page 0 does the same for the last one.
        for (int panel = 0; panel < 33; ++panel)
            window.showPanel(panel);
        window.showPanel(0);
        EXPECT_FALSE(window.isWindowModified());
        nameInSaveAs("Visited");
        EXPECT_TRUE(run("file.saveAs", &window));
        closeAndForget(window);
        Orvane::BibStyleRec original;
        // Read by its path in the built-in folder, so that the comparison is with the file as
        // shipped and not with anything a window holds.
        ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(
            Orvane::StyleUtils::BuiltInStylesFolder() / (name + ".qms"), original));
        const Orvane::BibStyleRec visited = stored("Visited");
        EXPECT_TRUE(visited == original);

        ASSERT_TRUE(CFileUtils::remove(styles().pathOf("Visited")));
        // The list of styles has to learn that the file is gone, since the next round saves under
        // the same name.
        styles().filesDidChange();
    }
}

// Follows one style of the user's through edits on several pages, a revert and a save. The point
// is that values live in the document and not in the controls: they last while other pages are
// shown, and a revert reaches pages that aren't on screen.
TEST_F(StyleEditor, ValuesAndTheEditedMarkFollowPagesSavesAndReverts)
{
    launch();
    QMStyleEditorController& first = edit("APA 6th");
    nameInSaveAs("Mine");
    EXPECT_TRUE(run("file.saveAs", &first));
    closeAndForget(first);

    // Mine is opened as a style with a file of the user's own, which is what makes Save and Revert
    // usable below.
    QMStyleEditorController& window = edit("Mine");
    type(control<QLineEdit>(window, "Category:"), "Ecology");
    EXPECT_TRUE(window.isWindowModified());
    window.showPanel(21);
    // Pages 21 and 29 offer the same kind of choice for the bibliography and for the footnotes.
    // The identity tells them apart, where the titles of their buttons would not.
    EXPECT_EQ(window.secretIdentity(), "Style Bibliography Title Capitalization");
    click(window, "Headline Style Capitalization");
    window.showPanel(29);
    EXPECT_EQ(window.secretIdentity(), "Style Footnotes Title Capitalization");
    window.showPanel(0);
    EXPECT_EQ(control<QLineEdit>(window, "Category:").text(), "Ecology");

    EXPECT_TRUE(run("file.revert", &window));
    EXPECT_FALSE(window.isWindowModified());
    // The shipped APA 6th was saved as Mine unchanged, so its category is what the file holds and
    // what the revert brings back.
    EXPECT_EQ(control<QLineEdit>(window, "Category:").text(), "Psychology");
    window.showPanel(21);
    // Headline style was clicked here before the revert. The page is loaded again from the
    // document and shows the first choice once more.
    EXPECT_TRUE(window.currentPanel()->findChildren<QRadioButton*>().at(0)->isChecked());
    EXPECT_FALSE(window.isWindowModified()) << "loading a page is no edit";

    click(window, "Sentence style capitalization");
    EXPECT_TRUE(stateOf("file.save", &window).enabled);
    EXPECT_TRUE(run("file.save", &window));
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(stored("Mine").bibliography.titleCapitalization, Orvane::TitleCapitalization::Sentence);
    closeAndForget(window);
}

// SIGTERM, as the end of the session sends it, saves a style's changes as Save does, and gives up those of a
// new style, which a name would have to be asked for, telling the log so.
TEST_F(StyleEditor, SigtermSavesTheChangesOfAStyleThatHasAFile)
{
    launch();
    QMStyleEditorController& first = edit("APA 6th");
    nameInSaveAs("Mine");
    EXPECT_TRUE(run("file.saveAs", &first));
    closeAndForget(first);
    type(control<QLineEdit>(edit("Mine"), "Category:"), "Ecology");
    editors().newDocument(ContentKind::Style);
    type(control<QLineEdit>(*editors().windows().back(), "Category:"), "Unnamed");

    // Looked up while the application still runs; once it has ended, the file is read by this path
    // without the content manager.
    const CPath mine = styles().pathOf("Mine");
    // Raised from within the event loop, because exec has to be running for the signal to end it.
    // If the signal weren't handled so, exec wouldn't return.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QApplication::exec();
    std::ostringstream log;
    // The message about the unnamed style is written while the application ends, so the error
    // stream is redirected around that call only. It gets its own buffer back before log is
    // destroyed.
    std::streambuf* const logged = std::cerr.rdbuf(log.rdbuf());
    end();
    std::cerr.rdbuf(logged);
    Orvane::BibStyleRec saved;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(mine, saved));
    EXPECT_EQ(saved.info.category, L"Ecology");
    EXPECT_THAT(log.str(), HasSubstr("could not be saved as Quillmark ended, and are lost"));
}

// A session manager's request for the data, after which the user may still cancel the logout, saves a style's
// changes as SIGTERM does. Those of a new style, which would need a name, stay in its window, the log saying
// that they could not be saved but not that they are lost, until the session does end.
TEST_F(StyleEditor, TheSessionManagersRequestForTheDataSavesAndTheProgramRunsOn)
{
    launch();
    QMStyleEditorController& first = edit("APA 6th");
    nameInSaveAs("Mine");
    EXPECT_TRUE(run("file.saveAs", &first));
    closeAndForget(first);
    QMStyleEditorController& mine = edit("Mine");
    type(control<QLineEdit>(mine, "Category:"), "Ecology");
    editors().newDocument(ContentKind::Style);
    QMStyleEditorController& unnamed = *editors().windows().back();
    type(control<QLineEdit>(unnamed, "Category:"), "Unnamed");

    std::ostringstream log;
    std::streambuf* const logged = std::cerr.rdbuf(log.rdbuf());
    // Stands for the request of the session manager. The call returns with the program still
    // running, so both windows can be examined after it.
    application().commitData();
    std::cerr.rdbuf(logged);
    EXPECT_EQ(stored("Mine").info.category, L"Ecology");
    EXPECT_FALSE(mine.document().isDocumentEdited());
    // The wording matters: at this point the logout may yet be cancelled, so the log must not call
    // the changes lost.
    EXPECT_THAT(log.str(),
                AllOf(HasSubstr("could not be saved, and are kept unsaved"), Not(HasSubstr("lost"))));
    ASSERT_EQ(editors().windows().size(), 2U);
    EXPECT_TRUE(unnamed.isVisible());
    EXPECT_TRUE(unnamed.document().isDocumentEdited());
    EXPECT_EQ(control<QLineEdit>(unnamed, "Category:").text(), "Unnamed");

    // Emptied so that the second check sees only what is written as the program ends, not the
    // message of the request before it.
    log.str("");
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QApplication::exec();
    // The stream had been given back after commitData, so it is redirected a second time for the
    // end.
    std::cerr.rdbuf(log.rdbuf());
    end();
    std::cerr.rdbuf(logged);
    EXPECT_THAT(log.str(), HasSubstr("could not be saved as Quillmark ended, and are lost"));
}

// A page's setting reaches the formatter: each row changes one control, saves, and formats the samples.
TEST_F(StyleEditor, EachPageChangesWhatTheFormatterPrints)
{
    // Each row is checked both ways: before must occur in the samples of the unchanged style and
    // printed must not, so a row can't pass on text that was there anyway. The style comes last
    // with a default, which lets the rows for APA 6th leave it out.
    struct Case {
        const char* name;
        int panel;
        std::function<void(QMStyleEditorController&)> change;
        const char* printed;
        const char* before; // What the style printed without the change.
        const char* style = "APA 6th";
    };
    const Case cases[] = {
        {"page numbers", 3, [](auto& window) { click(window, "First page only (123)"); }, "42(3), 214.",
         "214–229"},
        {"en dash", 3, [](auto& window) { click(window, "An en dash between the first and the last page"); },
         "214-229", "214–229"},
        {"title capitalization", 21, [](auto& window) { click(window, "Headline Style Capitalization"); },
         "Seasonal Flight Paths of Alpine Bees", "Seasonal flight paths"},
        {"initials", 18, [](auto& window) { choose(control<QComboBox>(window, "Initials:"), "Full names"); },
         "Alvarez, Maria T.", "Alvarez, M. T."},
        {"et al.", 17,
         [](auto& window) {
             // The two authors of the sample meet the limit of 2, and 1 of them is listed, so the
             // entry begins with the first author followed by the text to add. Index 2 picks the
             // field of the abbreviation, as the separator sets have fields of the same name.
             click(window, "Abbreviate long lists");
             type(control<QLineEdit>(window, "Lists of at least (names):", 2), "2");
             type(control<QLineEdit>(window, "List the first (names):"), "1");
             type(control<QLineEdit>(window, "Then add:"), ", et al.");
         },
         "Alvarez, M. T., et al.", "Chen, W."},
        {"editors", 20, [](auto& window) { choose(control<QComboBox>(window, "Initials:"), "Full names"); },
         "Susan J. Baker", "S. J. Baker"},
        {"sort", 15,
         [](auto& window) {
             // The printed text has another entry's end before the first author, which shows that
             // the descending years moved that entry down from the top of the list.
             click(window, "Fields of my own:");
             chooseSortKeys(window, {{"Year", "Descending"}});
         },
         "Academic.\nAlvarez", "Alvarez"},
        {"layout", 14,
         [](auto& window) {
             // The name of a field typed into a template stands for the field, so the sample
             // prints 1 in place of the words Record Number, and the full stop and space follow as
             // text.
             control<TemplateField>(window, "Start each reference with:").insert("Record Number. ");
         },
         "1. Alvarez", "Alvarez"},
        {"templates", 12,
         [](auto& window) {
             // The row is looked for by its title, because its place depends on the types for
             // which the style has templates.
             auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
             for (int row = 0; row < page.rowCount(); ++row) {
                 if (page.rowTitle(row) == "Journal Article")
                     page.rowField(row)->setPlainText("Title. Year");
             }
         },
         "Seasonal flight paths of alpine bees. 2019", "Journal of Mountain Ecology"},
        {"citation templates", 6,
         [](auto& window) {
             // Row 0 is the generic template of citations. Without its brackets and comma, the
             // citations print bare, with author and year separated by a space only.
             dynamic_cast<StyleTemplatePage&>(*window.currentPanel())
                 .rowField(0)
                 ->setPlainText("Author Year");
         },
         "Alvarez & Chen 2019; Lindqvist 2015\nOkafor 2021\n", "(Alvarez & Chen, 2019"},
        {"citation et al.", 8,
         [](auto& window) {
             click(window, "Abbreviate long lists");
             type(control<QLineEdit>(window, "Lists of at least (names):", 2), "2");
             type(control<QLineEdit>(window, "List the first (names):"), "1");
             type(control<QLineEdit>(window, "Then add:"), " et al.");
         },
         "(Alvarez et al., 2019", "(Alvarez & Chen, 2019"},
        {"journal names", 4, [](auto& window) { click(window, "Abbreviation 1"); }, "bees. J. Mt. Ecol., 42",
         "bees. Journal of Mountain Ecology, 42"},
        {"citation names", 9,
         [](auto& window) { choose(control<QComboBox>(window, "Capitalization:"), "ALL CAPITALS"); },
         "(ALVAREZ & CHEN, 2019", "(Alvarez & Chen, 2019"},
        {"first authors' initials", 9,
         [](auto& window) {
             click(window, "Surnames only, but initials for first authors who share a surname");
         },
         "(M. T. Alvarez and W. Chen 2019; E. Lindqvist 2015)", "(Alvarez and Chen 2019; Lindqvist 2015)",
         "Author-Date"},
        {"name order", 18,
         [](auto& window) { choose(control<QComboBox>(window, "First name in the list:"), "Jane Smith"); },
         "M. T. Alvarez, & Chen, W. (2019)", "Alvarez, M. T., & Chen, W. (2019)"},
        {"citation order", 11, [](auto& window) { click(window, "Year + Author"); },
         "(Lindqvist, 2015; Alvarez & Chen, 2019)", "(Alvarez & Chen, 2019; Lindqvist, 2015)"},
        {"editor lists", 19,
         [](auto& window) { type(control<QLineEdit>(window, "Before the last name:"), " and "); },
         "S. J. Baker and A. Rao", "S. J. Baker & A. Rao"},
        {"punctuation", 1,
         [](auto& window) {
             choose(control<QComboBox>(window, "Punctuation at quotation marks:"),
                    "Outside the quotation marks");
         },
         "“Counting Pollinators in the Field”, in", "“Counting Pollinators in the Field,” in",
         "Chicago 17th Footnote"},
        {"footnote templates", 22,
         [](auto& window) {
             // The template has only the author and the title, so the sample line ends after the
             // title and the quotation marks are gone as well.
             auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
             for (int row = 0; row < page.rowCount(); ++row) {
                 if (page.rowTitle(row) == "Book Section")
                     page.rowField(row)->setPlainText("Author: Title");
             }
         },
         "\nNgozi Okafor: Counting Pollinators in the Field\n", "\nNgozi Okafor, “Counting",
         "Chicago 17th Footnote"},
        {"anonymous works", 2,
         [](auto& window) {
             // The button is chosen before the text is typed, since the text belongs to that
             // choice.
             click(window, "Use this text:");
             type(control<QLineEdit>(window, "Text for the author:"), "Anonymous");
         },
         "\n(Anonymous, 2017)\n", "\n(“Open Data in Lakes,” 2017)\n"},
        {"categories", 16,
         [](auto& window) {
             // Books names no reference type and becomes a heading, while Book does and puts the
             // works of that type under it.
             dynamic_cast<StyleCategoriesPage&>(*window.currentPanel()).text().setPlainText("Books\nBook\n");
         },
         "\nBooks\nLindqvist, E. (2015)", "Press.\nOkafor, N."},
        {"numbering", 10, [](auto& window) { click(window, "Ranges of numbers: [1-3] for [1,2,3]"); },
         "\n[1, 2, 3]\n", "\n[1-3]\n", "Numbered"},
        {"footnote names", 24, [](auto& window) { choose(control<QComboBox>(window, "Initials:"), "B. C."); },
         "\nN. Okafor, “Counting", "\nNgozi Okafor, “Counting", "Chicago 17th Footnote"},
        {"footnote editor lists", 25,
         [](auto& window) { type(control<QLineEdit>(window, "Before the last name:"), " & "); },
         "ed. Susan J. Baker & Anil Rao", "ed. Susan J. Baker and Anil Rao", "Chicago 17th Footnote"},
        {"footnote editor names", 26,
         [](auto& window) { choose(control<QComboBox>(window, "Initials:"), "B. C."); },
         "ed. S. J. Baker and A. Rao", "ed. Susan J. Baker and Anil Rao", "Chicago 17th Footnote"},
        {"footnote titles", 29, [](auto& window) { click(window, "Sentence style capitalization"); },
         "Okafor, “Counting pollinators in the field,” in Methods in insect ecology",
         "Okafor, “Counting Pollinators in the Field,” in", "Chicago 17th Footnote"},
        {"repeated citations", 28, [](auto& window) { click(window, "Is printed in full"); },
         "Okafor, “Counting Pollinators in the Field,” 95.", "Ibid., 95.", "Chicago 17th Footnote"},
    };
    launch();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString before = formatted(styles().pathOf(test.style));
        EXPECT_THAT(before.toStdString(), HasSubstr(test.before));
        EXPECT_THAT(before.toStdString(), Not(HasSubstr(test.printed)));
        QMStyleEditorController& window = edit(test.style);
        window.showPanel(test.panel);
        test.change(window);
        EXPECT_TRUE(window.isWindowModified());
        // The difference of the pointers is the row's index, so the rows save as Case 0, Case 1
        // and so on and never meet each other's files.
        const QString name = QString("Case %1").arg(&test - cases);
        nameInSaveAs(name);
        EXPECT_TRUE(run("file.saveAs", &window));
        closeAndForget(window);
        // The samples are made from the saved file, so a row passes only if its setting went from
        // the control through the document into the file and on to the formatter.
        const QString after = formatted(styles().pathOf(name));
        EXPECT_THAT(after.toStdString(), HasSubstr(test.printed)) << after.toStdString();
    }
}

// Combines the changes a user would make for a numbered journal, on four pages in one window, and
// then checks them in a second run of the application.
TEST_F(StyleEditor, AJournalsOwnStyleMadeFromAShippedOneSurvivesARestart)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(6);
    auto& citations = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    // The square brackets are plain text around the name of the field; they end up as the text
    // before and after it, not as groups of their own.
    citations.rowField(0)->setPlainText("[Bibliography Number]");
    window.showPanel(4);
    click(window, "Abbreviation 1");
    window.showPanel(21);
    click(window, "Sentence style capitalization");
    window.showPanel(14);
    control<TemplateField>(window, "Start each reference with:").insert("[Bibliography Number]\t");
    // Stores the page shown and formats at once, where the preview would otherwise be brought up
    // to date in its own time.
    window.refreshPreview();
    const std::string preview = window.preview().toPlainText().toStdString();
    EXPECT_THAT(preview, testing::StartsWith("[1; 2]\n[3]\n[3]\n[1-3]\n[4]\n[1]\tAlvarez, M. T."));
    EXPECT_THAT(preview, HasSubstr("bees. J. Mt. Ecol., 42"));
    EXPECT_THAT(preview, HasSubstr("Counting pollinators in the field."));
    nameInSaveAs("My Journal");
    EXPECT_TRUE(run("file.saveAs", &window));
    closeAndForget(window);

    // A second launch takes the place of a restart, so what follows can come only from the files
    // and settings that the first run left behind.
    launch();
    EXPECT_TRUE(styles().getFavorites().contains("My Journal"));
    const Orvane::BibStyleRec journal = stored("My Journal");
    EXPECT_EQ(journal.journalNames.format, Orvane::JournalFormat::Abbreviation1);
    EXPECT_EQ(journal.bibliography.titleCapitalization, Orvane::TitleCapitalization::Sentence);
    // One group is enough for the whole template: the field with its two brackets.
    ASSERT_EQ(journal.citation.templates.at(Orvane::kGenericTemplate).groups.size(), 1u);
    EXPECT_EQ(journal.citation.templates.at(Orvane::kGenericTemplate).groups[0].fieldId,
              Orvane::LocalField::BibliographyNumber);
    EXPECT_THAT(formatted(styles().pathOf("My Journal")).toStdString(),
                HasSubstr("[3]\tOkafor, N. (2021). Counting pollinators in the field."));
}

TEST_F(StyleEditor, TheStyleManagerMakesAndEditsStyles)
{
    launch();
    ContentManagerWindow* manager = ContentManagerFactory::shared().showManager(ContentKind::Style);
    ASSERT_NE(manager, nullptr);
    // The command is general to content managers. With the manager of styles as its window, it has
    // to arrive at the style editor and open an untitled style there.
    EXPECT_TRUE(run("content.newItem", manager));
    ASSERT_EQ(editors().windows().size(), 1u);
    EXPECT_EQ(editors().windows().back()->windowTitle(), "Untitled Style[*]");
}

// An own order that was chosen but never saved has to vanish with a revert, from the label and the
// document, and also from whatever the page remembers for the case that the own order is chosen
// again.
TEST_F(StyleEditor, RevertDropsTheKeysOfAnOwnSortOrder)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(15);
    click(window, "Fields of my own:");
    chooseSortKeys(window, {{"Year", "Ascending"}});
    // This label shows the fields of the own order, and is found by its object name as it carries
    // no fixed text.
    auto& keys = *window.currentPanel()->findChild<QLabel*>("own order");
    ASSERT_EQ(keys.text(), "Year");
    EXPECT_TRUE(run("file.revert", &window));
    EXPECT_EQ(keys.text(), "");
    // The sixth button is the one titled Fields of my own.
    EXPECT_FALSE(window.currentPanel()->findChildren<QRadioButton*>().at(5)->isChecked());
    EXPECT_TRUE(window.document().style().bibliography.sort.fields.sortBy.size() != 1);
    click(window, "Fields of my own:");
    EXPECT_EQ(keys.text(), "") << "the order reverted doesn't come back";
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// The own order is chosen in Sort Options, with its language: OK shows its fields and marks the style
// edited, Cancel changes nothing.
TEST_F(StyleEditor, TheOwnSortOrderIsChosenInSortOptionsWithItsLanguage)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(15);
    auto& keys = *window.currentPanel()->findChild<QLabel*>("own order");
    click(window, "Fields of my own:");
    QString locale;
    chooseSortKeys(window, {{"Year", "Descending"}, {"Title", "Ascending"}}, true, &locale);
    EXPECT_EQ(keys.text(), "Year + \nTitle");
    EXPECT_TRUE(window.document().isDocumentEdited());
    // Cleared so that the cancelled dialog below is tested from an unedited state; any change it
    // made would set the mark again.
    window.document().setDocumentEdited(false);
    // The handler changes the pop-ups as before and only then rejects the dialog, so this shows
    // that a choice is taken over on OK and not as it is made.
    chooseSortKeys(window, {{"Author", "Ascending"}}, false);
    EXPECT_EQ(keys.text(), "Year + \nTitle");
    EXPECT_FALSE(window.document().isDocumentEdited());
    window.showPanel(0);
    // A reference into the live document, so the check further down sees the fixed order without
    // fetching the record again.
    const Orvane::StyleSortRec& sort = window.document().style().bibliography.sort;
    EXPECT_EQ(sort.sortOrder, Orvane::SortOrder::ByKeys);
    ASSERT_EQ(sort.fields.sortBy.size(), 2);
    EXPECT_EQ(sort.fields.sortBy[0].fieldId, Orvane::LocalField::Year);
    // Descending is stored as 1.
    EXPECT_EQ(sort.fields.sortBy[0].direction, 1);
    EXPECT_EQ(sort.fields.sortBy[1].fieldId, Orvane::LocalField::Title);
    // The id of the language is kept in the text of the sort fields, and must be the one that the
    // dialog's last pop-up held when it was accepted.
    EXPECT_EQ(ToQString(sort.fields.text), locale);
    EXPECT_FALSE(locale.isEmpty());

    // A fixed order chosen after it keeps no language.
    window.showPanel(15);
    // The language belongs to an own order only, so storing a fixed one empties the text.
    click(window, qLocalString("Author + Title"));
    window.showPanel(0);
    EXPECT_TRUE(sort.fields.text.empty());
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// Sort Options answered while a fixed order is chosen shows the fields beside Fields of my own, and they are
// the order once that is chosen: they showed nowhere, with the style marked edited.
TEST_F(StyleEditor, AnOwnOrderChosenBesideAFixedOneShowsUntilItIsChosen)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(15);
    auto& keys = *window.currentPanel()->findChild<QLabel*>("own order");
    const auto orders = window.currentPanel()->findChildren<QRadioButton*>();
    // The test depends on APA 6th starting with a fixed order, here the third button.
    ASSERT_TRUE(orders.at(2)->isChecked());
    chooseSortKeys(window, {{"Year", "Descending"}});
    EXPECT_EQ(keys.text(), "Year");
    // Answering the dialog changes the fields but not which order is chosen. They take effect with
    // the click below, and are what the document receives when the page is left.
    EXPECT_TRUE(orders.at(2)->isChecked());
    click(window, "Fields of my own:");
    EXPECT_EQ(keys.text(), "Year");
    window.showPanel(0);
    const Orvane::StyleSortRec& sort = window.document().style().bibliography.sort;
    ASSERT_EQ(sort.fields.sortBy.size(), 1u);
    EXPECT_EQ(sort.fields.sortBy[0], (Orvane::SortByRec{Orvane::LocalField::Year, 1}));
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// The own order chosen in Sort Options is still there when it is chosen again after a fixed one, also once
// another page was shown between, where it came back empty.
TEST_F(StyleEditor, TheOwnOrderOutlastsAFixedOneChosenAfterIt)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(15);
    click(window, "Fields of my own:");
    chooseSortKeys(window, {{"Year", "Descending"}});
    click(window, qLocalString("Author + Title"));
    // Leaving the page stores the fixed order and coming back loads it, so the fields chosen
    // earlier have to outlast a full round through the document.
    window.showPanel(0);
    window.showPanel(15);
    auto& keys = *window.currentPanel()->findChild<QLabel*>("own order");
    // While the fixed order is loaded, the label is empty; the fields come back only when the own
    // order is chosen again.
    EXPECT_EQ(keys.text(), "");
    click(window, "Fields of my own:");
    EXPECT_EQ(keys.text(), "Year");
    window.showPanel(0);
    const Orvane::StyleSortRec& sort = window.document().style().bibliography.sort;
    ASSERT_EQ(sort.fields.sortBy.size(), 1u);
    EXPECT_EQ(sort.fields.sortBy[0], (Orvane::SortByRec{Orvane::LocalField::Year, 1}));
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// An order of a style that names no language starts with the user's, where it started with the sixth of an
// alphabetical list, Armenian.
TEST_F(StyleEditor, SortOptionsStartWithTheUsersLanguage)
{
    launch();
    const QLocale before;
    // The default locale belongs to the whole process, so the one in force is copied first and put
    // back as soon as the dialog has been read.
    QLocale::setDefault(QLocale("sv_SE"));
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(15);
    ASSERT_TRUE(window.document().style().bibliography.sort.fields.text.empty());
    QString language;
    OnNextDialog([&language](QDialog& sheet) {
        language = sheet.findChildren<QComboBox*>().back()->currentData().toString();
        // Rejected, so that looking at the language leaves the style unedited and the window
        // closes without a question.
        sheet.reject();
    });
    click(window, qLocalString("S&ort Options..."));
    QLocale::setDefault(before);
    // Only the beginning is compared, so the id may name the language alone or with its country.
    EXPECT_TRUE(language.startsWith("sv")) << language.toStdString();
    closeAndForget(window);
}

TEST_F(StyleEditor, ACitationOrderAsInTheBibliographyIsShownAndKeptAsIs)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    // Fails early if the shipped style should ever use another order, as the rest would then test
    // nothing.
    ASSERT_EQ(window.document().style().citation.sort.sortOrder, Orvane::SortOrder::AsBibliography);
    window.showPanel(11);
    const auto orders = window.currentPanel()->findChildren<QRadioButton*>();
    // Counted so that the positions used below can't shift unnoticed when a choice is added to the
    // page.
    ASSERT_EQ(orders.size(), 6);
    EXPECT_EQ(shown(*orders.at(4)), "As in the bibliography");
    EXPECT_TRUE(orders.at(4)->isChecked());
    EXPECT_FALSE(orders.at(0)->isChecked());
    window.showPanel(0);
    // Showing page 0 gives the sort page its chance to store; the code must come back as it was
    // read and not as that of the first button.
    EXPECT_EQ(window.document().style().citation.sort.sortOrder, Orvane::SortOrder::AsBibliography);
}

// Sets values on pages 1, 2 and 3 and saves only once, with page 3 shown. The settings of the
// first two reach the file through the document, which took them over as their pages were left.
TEST_F(StyleEditor, TheNewSettingsOfFieldFormsAreStored)
{
    launch();
    QMStyleEditorController& window = edit("Numbered");
    window.showPanel(1);
    choose(control<QComboBox>(window, "Dates:"), "14 May 2020");
    type(control<QLineEdit>(window, "For a work without a year:"), "n.d.");
    click(window, "Editions typed as numbers are ordinals (2nd)");
    click(window,
          "Headline style leaves every preposition small, as the Chicago Manual does (across, between)");
    window.showPanel(2);
    click(window, "A title in place of the authors keeps its quotation marks or italics");
    window.showPanel(3);
    click(window, "Abbreviate ranges as the Chicago Manual does (101-8, 321-28, 1496-1504)");
    nameInSaveAs("Forms");
    EXPECT_TRUE(run("file.saveAs", &window));
    const Orvane::FieldFormsRec forms = stored("Forms").fieldForms;
    EXPECT_EQ(forms.dateFormat, Orvane::DateFormat::DayMonthYear);
    EXPECT_EQ(forms.noDateText.text(), L"n.d.");
    EXPECT_TRUE(forms.ordinalEditions);
    EXPECT_TRUE(forms.dressedAnonymousTitles);
    EXPECT_TRUE(forms.chicagoRanges);
    EXPECT_TRUE(forms.chicagoHeadlines);
    // A box of page 3 that wasn't clicked, to show that the abbreviated ranges are stored on their
    // own and don't bring the dash along.
    EXPECT_FALSE(forms.enDashRanges);
    closeAndForget(window);
}

// The box is one of the abbreviation's settings, so abbreviating is switched on first. The check
// reads the value from the saved file, under the authors of citations.
TEST_F(StyleEditor, TheCommaBeforeAnAbbreviationAfterSeveralNamesIsStored)
{
    launch();
    QMStyleEditorController& window = edit("Numbered");
    window.showPanel(8);
    click(window, "Abbreviate long lists");
    click(window, "After two names or more, a comma before it (Berg, Kim, et al.)");
    nameInSaveAs("Commas");
    EXPECT_TRUE(run("file.saveAs", &window));
    EXPECT_TRUE(stored("Commas").citation.authors.abbreviation.commaAfterSeveralNames);
    closeAndForget(window);
}

// A list without separator sets is joined by commas. A change on its page that leaves the sets' controls
// empty keeps it so, rather than storing sets of nothing, which would run the names together.
TEST_F(StyleEditor, ListsWithoutSeparatorsKeepTheirCommas)
{
    launch();
    const TemporaryFolder folder;
    Orvane::BibStyleRec style;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf("Chicago 17th Footnote"), style));
    // Both lists are emptied, that of the full footnote and that of its short form, so that
    // neither can supply separators to the other.
    style.footnote.editors.separators.clear();
    style.footnote.repeated.shortForm.editors.separators.clear();
    const CPath file = folder / "No Sets.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(file, style), OVServices::Status::Ok);
    // Checks the starting point: without sets the two editors are joined by a comma, where the
    // shipped style prints and between them.
    EXPECT_THAT(formatted(file).toStdString(), HasSubstr("ed. Susan J. Baker, Anil Rao"));

    // Opened by its full path, since the file lies in a temporary folder and not among the styles
    // that are known by name.
    editors().edit(ContentKind::Style, file.qstring());
    QMStyleEditorController& window = *editors().windows().back();
    window.showPanel(25);
    // A real change, so that the page stores. The limit of 9 is far above the two editors of the
    // sample, so the abbreviation itself leaves the printed names alone and the comma can be
    // compared.
    click(window, "Abbreviate long lists");
    type(control<QLineEdit>(window, "Lists of at least (names):", 2), "9");
    nameInSaveAs("Edited No Sets");
    EXPECT_TRUE(run("file.saveAs", &window));
    closeAndForget(window);
    EXPECT_EQ(stored("Edited No Sets").footnote.editors.abbreviation.minAuthors, 9);
    EXPECT_THAT(formatted(styles().pathOf("Edited No Sets")).toStdString(),
                HasSubstr("ed. Susan J. Baker, Anil Rao"));
}

// The name, list, numbering and ambiguity pages show codes in an order of their own: surnames only comes
// second among the initials, "1a" first among the citations of one work, and a title or a letter that was
// never chosen shows the first form. A code that no button offers shows on the last. A page that is changed
// stores what its controls show; one that is only looked at leaves the style as it was.
TEST_F(StyleEditor, PagesShowAndStoreTheCodesOfTheirChoices)
{
    launch();
    const TemporaryFolder folder;
    Orvane::BibStyleRec style;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf("Numbered"), style));
    style.citation.authors.initialsFormat = Orvane::InitialsFormat::SurnameOnly;
    style.citation.primaryAuthorsInitials = {Orvane::InitialsFormat::SurnameOnly, true};
    style.citation.abbreviatedCitations = Orvane::AbbreviatedCitations::UnlessSuffixed;
    // 5 is a code that no button offers; it tests that such a code is shown on the last button and
    // replaced once the page stores.
    style.bibliography.authors.abbreviation.abbreviate = Orvane::ListAbbreviation{5};
    style.citation.groupedRefs.useGroupReferences = true;
    style.citation.groupedRefs.useLetters = true;
    style.citation.groupedRefs.letterNumberFormat = Orvane::LetterNumberFormat::Joined;
    style.citation.ambiguityTitle = {Orvane::AmbiguityTitle::Full, true};
    // Never chosen, and switched off. The page shows the first form for it and stores that form,
    // with the switch still off.
    style.citation.ambiguityLetter = {Orvane::AmbiguityLetter::Unset, false};
    const CPath file = folder / "Codes.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(file, style), OVServices::Status::Ok);
    editors().edit(ContentKind::Style, file.qstring());
    QMStyleEditorController& window = *editors().windows().back();

    window.showPanel(9);
    auto& initials = control<QComboBox>(window, "Initials:");
    EXPECT_EQ(initials.currentText(), qLocalString("Surnames only"));
    auto& primary =
        control<QCheckBox>(window, "Surnames only, but initials for first authors who share a surname");
    EXPECT_TRUE(primary.isChecked());
    EXPECT_TRUE(control<QCheckBox>(window, "Except for citations with a suffix").isChecked());
    choose(initials, "B.C.");
    // The box was checked, so the click clears it, and the controls that only matter for works
    // cited together go off with it.
    click(window, qLocalString("Cite works of the same authors together: (Smith 1999, 2001)"));
    EXPECT_FALSE(control<QCheckBox>(window, "Except for citations with a suffix").isEnabled());
    EXPECT_FALSE(control<QLineEdit>(window, "Separator:").isEnabled());

    window.showPanel(17);
    // Searched by title among the radio buttons, because the position of the last choice isn't
    // fixed here. shown() removes the key mark before the comparison.
    const auto buttons = window.currentPanel()->findChildren<QRadioButton*>();
    const auto ellipsis = std::ranges::find(buttons, qLocalString("Use an ellipsis before the last name"),
                                            [](const QRadioButton* button) { return shown(*button); });
    ASSERT_NE(ellipsis, buttons.end());
    EXPECT_TRUE((*ellipsis)->isChecked());
    EXPECT_TRUE(control<QLineEdit>(window, "Ellipsis:").isEnabled());
    EXPECT_FALSE(control<QLineEdit>(window, "Then add:").isEnabled());
    type(control<QLineEdit>(window, "Ellipsis:"), ", ... ");

    window.showPanel(10);
    auto& oneWork = control<QComboBox>(window, "Citation of one work:");
    EXPECT_EQ(oneWork.currentText(), "1a");
    choose(oneWork, "1(a)");
    // Clears the box as well. The form 1(a) chosen just before is still stored, although its
    // pop-up is now disabled.
    click(window, qLocalString("Share one number and one entry"));
    EXPECT_FALSE(oneWork.isEnabled()) << "the letters go with the shared entries";

    window.showPanel(7);
    EXPECT_TRUE(control<QCheckBox>(window, "Add the title").isChecked());
    EXPECT_EQ(control<QComboBox>(window, "Title:").currentText(), qLocalString("Full title"));
    EXPECT_FALSE(control<QCheckBox>(window, "Add a letter after the year").isChecked());
    EXPECT_FALSE(control<QComboBox>(window, "Letters:").isEnabled());
    EXPECT_EQ(control<QComboBox>(window, "Letters:").currentIndex(), 0);
    // Any change will do here: it makes the page store all that its controls show, which turns the
    // unset letter into a definite form.
    click(window, qLocalString("List more authors"));
    window.showPanel(0);

    nameInSaveAs("Codes Stored");
    EXPECT_TRUE(run("file.saveAs", &window));
    closeAndForget(window);
    const Orvane::BibStyleRec saved = stored("Codes Stored");
    // One pop-up supplies two values. B.C. is stored as the initials of citations and also as
    // those of first authors who share a surname, whose switch stays on.
    EXPECT_EQ(saved.citation.authors.initialsFormat, Orvane::InitialsFormat::Periods);
    EXPECT_EQ(saved.citation.primaryAuthorsInitials,
              (Orvane::Switchable<Orvane::InitialsFormat>{Orvane::InitialsFormat::Periods, true}));
    EXPECT_EQ(saved.citation.abbreviatedCitations, Orvane::AbbreviatedCitations::Off);
    // The code 5 has become the one that belongs to the button it was shown on.
    EXPECT_EQ(saved.bibliography.authors.abbreviation.abbreviate, Orvane::ListAbbreviation::Ellipsis);
    EXPECT_EQ(saved.bibliography.authors.abbreviation.ellipsis, L", ... ");
    EXPECT_EQ(saved.citation.groupedRefs.letterNumberFormat, Orvane::LetterNumberFormat::Parentheses);
    EXPECT_FALSE(saved.citation.groupedRefs.useGroupReferences);
    EXPECT_EQ(saved.citation.ambiguityTitle,
              (Orvane::Switchable<Orvane::AmbiguityTitle>{Orvane::AmbiguityTitle::Full, true}));
    EXPECT_EQ(saved.citation.ambiguityLetter,
              (Orvane::Switchable<Orvane::AmbiguityLetter>{Orvane::AmbiguityLetter::RepeatYear, false}));
}

// A count out of the range of its field, read from the file, is shown and stored as it is while the user
// only passes through its field.
TEST_F(StyleEditor, ACountOutOfRangeStaysWhileItsFieldIsPassedThrough)
{
    launch();
    Orvane::BibStyleRec style;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf("Numbered"), style));
    style.citation.authors.abbreviation.abbreviate = Orvane::ListAbbreviation{1};
    // Well above what the field accepts by typing, but within what the file can hold.
    style.citation.authors.abbreviation.minAuthors = 1500;
    const CPath file = folder / "Range.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(file, style), OVServices::Status::Ok);
    editors().edit(ContentKind::Style, file.qstring());
    QMStyleEditorController& window = *editors().windows().back();
    activate(&window);
    window.showPanel(8);
    auto& least = control<QLineEdit>(window, "Lists of at least (names):", 2);
    EXPECT_EQ(least.text(), "1500");
    least.setFocus();
    // Tabbing through the field ends its editing, which is the moment at which a count out of
    // range would be corrected or complained about.
    QTest::keyClick(&least, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // An edit in another field makes the page store, so the untouched count is written back from
    // its own field.
    type(control<QLineEdit>(window, "Then add:"), "x");
    window.showPanel(0);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_EQ(window.document().style().citation.authors.abbreviation.minAuthors, 1500);
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// A page that stores keeps the sets of a list beyond the second, but on footnotes, whose short forms take
// the two sets and the works of the same authors of the full form. Separators keep their text as typed and
// lose the faces that were given them elsewhere.
TEST_F(StyleEditor, ListPagesKeepTheirSetsAndSeparatorsAsTyped)
{
    launch();
    Orvane::BibStyleRec style;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf("Chicago 17th Footnote"), style));
    // Three sets, for 1 to 2, 3 to 9 and 10 to 100 names. The page has controls for the first two
    // only, so the third shows whether storing keeps what isn't visible. The bold comma shows what
    // becomes of a face that the plain fields can't display.
    const std::vector<Orvane::AuthSeps> three = {
        {1, 2, CStyledString(L", ", TextStyle{.face = Face::Bold}), L" and "},
        {3, 9, L", ", L", and "},
        {10, 100, L"; ", L"; "}};
    style.citation.authors.separators = three;
    style.footnote.authors.separators = three;
    style.footnote.authors.subsequentWorksFormat = Orvane::SubsequentWorks{2};
    style.footnote.authors.subsequentWorksText = L"---";
    const CPath file = folder / "Sets.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(file, style), OVServices::Status::Ok);
    editors().edit(ContentKind::Style, file.qstring());
    QMStyleEditorController& window = *editors().windows().back();

    window.showPanel(8);
    EXPECT_EQ(control<QLineEdit>(window, "Between names:").text(), ", ");
    type(control<QLineEdit>(window, "Before the last name:"), " & ");
    auto& least = control<QLineEdit>(window, "Lists of at least (names):", 1);
    least.setFocus();
    type(least, "12a");
    // The letter makes the field drop everything typed, so 12 isn't left behind as a count that
    // nobody meant.
    EXPECT_EQ(least.text(), "");
    // Emitted by hand because the focus stays in the field. Ending the edit with an empty field
    // brings back the set's own count, 3.
    emit least.editingFinished();
    EXPECT_EQ(least.text(), "3");
    window.showPanel(23);
    type(control<QLineEdit>(window, "Lists of at most (names):"), "4");
    window.showPanel(0);

    const Orvane::BibStyleRec& edited = window.document().style();
    ASSERT_EQ(edited.citation.authors.separators.size(), 3u);
    // Only Before the last name was typed into, yet the separator between names has lost its bold
    // too, since the page stores all its fields as plain text.
    EXPECT_EQ(edited.citation.authors.separators[0].betweenAuthors, CStyledString(L", "));
    EXPECT_EQ(edited.citation.authors.separators[0].betweenAuthors.runs().size(), 1u);
    EXPECT_EQ(edited.citation.authors.separators[0].beforeLast, CStyledString(L" & "));
    EXPECT_EQ(edited.citation.authors.separators[1].minAuthors, 3);
    EXPECT_EQ(edited.citation.authors.separators[2], three[2]);
    // On footnotes the third set is dropped, where the citations above keep theirs.
    ASSERT_EQ(edited.footnote.authors.separators.size(), 2u);
    EXPECT_EQ(edited.footnote.authors.separators[0].maxAuthors, 4);
    // The short form receives the sets and the settings for further works of the same authors from
    // the full form, though the page never showed them as its own.
    const Orvane::AuthFmt& brief = edited.footnote.repeated.shortForm.authors;
    EXPECT_EQ(brief.separators, edited.footnote.authors.separators);
    EXPECT_EQ(brief.subsequentWorksFormat, Orvane::SubsequentWorks{2});
    EXPECT_EQ(brief.subsequentWorksText, CStyledString(L"---"));
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// The source cited just before: in full, or replaced, whole or in its secondary title. The replacement of
// the work cited just before gives its first plain text to the record.
TEST_F(StyleEditor, TheRepeatedCitationsPageShowsAndStoresTheSourcesForm)
{
    launch();
    Orvane::BibStyleRec style;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf("Chicago 17th Footnote"), style));
    style.footnote.repeated.repeatedSourceFormat = Orvane::RepeatedSource::ReplaceSecondaryTitle;
    // A text that can be recognised later, to tell whether storing the page replaced it.
    style.footnote.repeated.repeatedReferenceText = L"Kept";
    const CPath file = folder / "Repeated.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(file, style), OVServices::Status::Ok);
    editors().edit(ContentKind::Style, file.qstring());
    QMStyleEditorController& window = *editors().windows().back();
    activate(&window);

    window.showPanel(28);
    auto& secondary = control<QCheckBox>(window, "Replace only the secondary title");
    EXPECT_TRUE(secondary.isChecked());
    EXPECT_TRUE(secondary.isEnabled());
    auto& replacement = control<TemplateField>(window, "Replacement:");
    replacement.setFocus();
    replacement.selectAll();
    replacement.insert("Title");
    secondary.click();
    window.showPanel(0);
    EXPECT_EQ(window.document().style().footnote.repeated.repeatedSourceFormat,
              Orvane::RepeatedSource::Replace);
    // The replacement was set to Title, which is the name of a field. A template without plain
    // text has nothing to give to the record, so the text it held before stays.
    EXPECT_EQ(window.document().style().footnote.repeated.repeatedReferenceText, CStyledString(L"Kept"));

    window.showPanel(28);
    // The second matrix's, of the source.
    std::vector<QRadioButton*> inFull;
    // Two groups of choices on this page have a button with this title, and click() would take the
    // first of them.
    for (auto* button : window.currentPanel()->findChildren<QRadioButton*>())
        if (shown(*button) == qLocalString("Is printed in full"))
            inFull.push_back(button);
    ASSERT_EQ(inFull.size(), 2u);
    inFull.back()->click();
    EXPECT_FALSE(secondary.isEnabled());
    window.showPanel(0);
    EXPECT_EQ(window.document().style().footnote.repeated.repeatedSourceFormat,
              Orvane::RepeatedSource::Normal);
    window.showPanel(28);
    // With the source printed in full there is no replacement to narrow down, so the box comes
    // back cleared after the page is loaded again.
    EXPECT_FALSE(secondary.isChecked());
    replacement.setFocus();
    replacement.selectAll();
    replacement.insert("Ibid.");
    window.showPanel(0);
    // Ibid. names no field and is plain text, so this time it does reach the record.
    EXPECT_EQ(window.document().style().footnote.repeated.repeatedReferenceText, CStyledString(L"Ibid."));
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// A count typed out of its field's range and saved before the field is left is saved as the field will
// show it, with its default, where it wrapped around: 99999 names were saved as -31073.
TEST_F(StyleEditor, ACountSavedWhileItIsTypedIsSavedAsItsFieldWillShowIt)
{
    launch();
    QMStyleEditorController& window = edit("Numbered");
    nameInSaveAs("Wrapped");
    // Saved under a name of its own first, as a shipped style doesn't offer Save.
    EXPECT_TRUE(run("file.saveAs", &window));
    activate(&window);
    window.showPanel(17);
    auto& most = control<QLineEdit>(window, "Lists of at most (names):", 1);
    const QString before = most.text();
    most.setFocus();
    // The focus stays in the field, so its editing hasn't ended and its own correction hasn't run
    // when Save reads the page.
    type(most, "99999");
    EXPECT_TRUE(run("file.save", &window));
    // In 16 bits 99999 becomes 99999 - 131072 = -31073; the count the field had before is expected
    // in its place. Index 1 of the field is the second separator set.
    EXPECT_EQ(stored("Wrapped").bibliography.authors.separators.at(1).maxAuthors, before.toInt());
    EXPECT_EQ(most.text().toStdString(), before.toStdString()) << "the page shows what was saved";
    closeAndForget(window);
}

TEST_F(StyleEditor, VisitingTemplatePagesKeepsWhatTheirTextCantShow)
{
    launch();
    // A group of a field that no type names, a short form of a type without a full template, and a
    // bibliography template that nobody touches.
    Orvane::BibStyleRec style;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf("Chicago 17th Footnote"), style));
    constexpr std::int16_t kBook = MapRefType::GlobaltoQM(RefType::Book);
    constexpr std::int16_t kThesis = MapRefType::GlobaltoQM(RefType::Thesis);
    style.footnote.footnoteFormat = Orvane::FootnoteFormat::OwnTemplates;
    // A thesis has a short form here but no full template, so its row has to be kept without a
    // partner to belong to.
    style.footnote.repeated.shortForm.templates[kThesis] = {kThesis,
                                                            {{.fieldId = Orvane::LocalField::Title}}};
    style.footnote.repeated.useShortForm = true;
    // No type names a field with this id, so the text of the row can't express the group. It
    // survives only if a row that nobody edited keeps its stored record and isn't read back from
    // its text.
    style.bibliography.templates[kBook].groups.push_back({.fieldId = 0x3FFF, .prefix = L" x"});
    const CPath file = folder / "Kept.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(file, style), OVServices::Status::Ok);

    editors().edit(ContentKind::Style, file.qstring());
    QMStyleEditorController& window = *editors().windows().back();
    // An edit of another row on each template page.
    for (const int panel : {12, 22}) {
        window.showPanel(panel);
        auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
        for (int row = 0; row < page.rowCount(); ++row) {
            if (page.rowTitle(row) == "Journal Article")
                page.rowField(row)->insert("x");
        }
    }
    window.showPanel(0);
    EXPECT_TRUE(window.isWindowModified());
    alerts.answer(L"OK"); // It lies outside the styles' folders.
    EXPECT_TRUE(run("file.save", &window));
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(HasSubstr(L"outside the folders")));
    Orvane::BibStyleRec saved;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(file, saved));
    // The rows not touched are compared as whole templates, with the group that has no name and
    // the short form without a full template among them.
    EXPECT_EQ(saved.bibliography.templates.at(kBook), style.bibliography.templates.at(kBook));
    EXPECT_EQ(saved.footnote.templates.at(kBook), style.footnote.templates.at(kBook));
    EXPECT_EQ(saved.footnote.repeated.shortForm.templates.at(kThesis),
              style.footnote.repeated.shortForm.templates.at(kThesis));
    constexpr std::int16_t kJournal = MapRefType::GlobaltoQM(RefType::JournalArticle);
    // The edited row must differ; otherwise the equalities above could hold just because nothing
    // had been stored.
    EXPECT_NE(saved.bibliography.templates.at(kJournal), style.bibliography.templates.at(kJournal));
    closeAndForget(window);
}

TEST_F(StyleEditor, TemplateTextKeepsItsFacesAndSmallCapitals)
{
    launch();
    QMStyleEditorController& window = edit("Numbered");
    window.showPanel(14);
    auto& prefix = control<TemplateField>(window, "Start each reference with:");
    // The field needs the focus of an active window, because the italic command from the menu acts
    // on whatever is being edited.
    activate(&window);
    prefix.setFocus();
    prefix.clear();
    // With no selection, the toggle sets the style for what is inserted next, and the second call
    // ends it before the full stop.
    prefix.toggleSmallCaps();
    prefix.insert("Record Number");
    prefix.toggleSmallCaps();
    EXPECT_TRUE(run("edit.italic", &window));
    prefix.insert(". ");
    window.showPanel(0);
    const Orvane::Groups& groups = window.document().style().bibliography.prefixGroups;
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().fieldId, Orvane::LocalField::RecordNumber);
    // Record Number is recognised as a field and the faces of its name become the style of its
    // group, while the full stop and space become its suffix with a face of their own.
    EXPECT_TRUE(groups.front().style.face & Face::SmallCaps);
    EXPECT_TRUE(groups.front().suffix.runs().back().style.face & Face::Italic);
    window.document().setDocumentEdited(false);
}

// The layout's insert popups are on only for the field that has the focus, and go on inserting into it when
// they take the focus themselves.
TEST_F(StyleEditor, TheLayoutsInsertPopupsFollowTheFocusedField)
{
    launch();
    QMStyleEditorController& window = edit("Numbered");
    activate(&window);
    window.showPanel(14);
    auto& prefix = control<TemplateField>(window, "Start each reference with:");
    auto& suffix = control<TemplateField>(window, "End each reference with:");
    // Each field stands in one parent with its own insert pop-up, so the pop-up is found from
    // there without depending on the order of the page's controls.
    auto* prefixInserts = prefix.parentWidget()->findChild<QComboBox*>();
    auto* suffixInserts = suffix.parentWidget()->findChild<QComboBox*>();
    EXPECT_FALSE(prefixInserts->isEnabled());
    EXPECT_FALSE(suffixInserts->isEnabled());
    QTest::mouseClick(suffix.viewport(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return suffixInserts->isEnabled(); }));
    EXPECT_FALSE(prefixInserts->isEnabled());
    suffix.clear();
    // Clearing the field was an edit; the mark is reset so that the check after the insertion
    // shows the insertion's own effect.
    window.document().setDocumentEdited(false);
    // Taking the focus to choose something mustn't disable the pop-up, or the choice could never
    // be made with the keyboard.
    suffixInserts->setFocus();
    EXPECT_TRUE(suffixInserts->isEnabled());
    choose(*suffixInserts, qLocalString("Keywords"));
    EXPECT_EQ(suffix.toPlainText(), "Keywords");
    EXPECT_TRUE(window.document().isDocumentEdited());
    prefix.setFocus();
    EXPECT_TRUE(prefixInserts->isEnabled());
    EXPECT_FALSE(suffixInserts->isEnabled());
    window.showPanel(0);
    window.showPanel(14);
    // Coming back to the page doesn't bring the focus back to a field, so there is nothing to
    // insert into yet.
    EXPECT_FALSE(prefixInserts->isEnabled());
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// A name chosen for a field that isn't being edited goes at the end of its text, wherever its cursor was
// left; one that is being edited gets it at its cursor.
TEST_F(StyleEditor, AnInsertPopupAppendsToAFieldThatIsntBeingEdited)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    activate(&window);
    window.showPanel(13);
    auto& doi = control<TemplateField>(window, "DOI replacement");
    auto& inserts = *doi.parentWidget()->findChild<QComboBox*>();
    auto& check = control<QCheckBox>(window, "When a work has no DOI, print instead:");
    // The field belongs to this choice, so the box is checked only if the style hasn't done so
    // already; a second click would clear it.
    if (!check.isChecked())
        check.click();
    doi.setPlainText("doi:");
    doi.moveCursor(QTextCursor::Start);
    // The focus goes to the check box first, so that the field is no longer the one being edited
    // when the pop-up takes over.
    check.setFocus();
    inserts.setFocus();
    choose(inserts, "DOI");
    // The cursor stood at the start, yet the name went to the end: doi: became doi:DOI.
    EXPECT_EQ(doi.toPlainText(), "doi:DOI");

    // Now the focus goes straight from the field to the pop-up, which counts as still editing it,
    // so the tab lands at the cursor, in front of everything.
    doi.setFocus();
    doi.moveCursor(QTextCursor::Start);
    inserts.setFocus();
    choose(inserts, qLocalString("Tab"));
    EXPECT_EQ(doi.toPlainText(), "\tdoi:DOI");
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// The wheel over an insert popup, as the page is scrolled, types nothing into its field.
TEST_F(StyleEditor, TheWheelOverAnInsertPopupTypesNothing)
{
    launch();
    QMStyleEditorController& window = edit("Chicago 17th Footnote");
    window.showPanel(28);
    auto& replacement = control<TemplateField>(window, "Replacement:");
    auto& inserts = *replacement.parentWidget()->findChild<QComboBox*>();
    const QString before = replacement.toPlainText();
    // 120 is one notch of a usual wheel, and negative values turn it down. A closed QComboBox
    // normally steps through its items on the wheel and reports each as chosen, which here would
    // insert a field.
    for (const int notch : {-120, -120, 120}) {
        const QPointF centre = inserts.rect().center();
        QWheelEvent wheel(centre, inserts.mapToGlobal(centre), {}, {0, notch}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&inserts, &wheel);
    }
    EXPECT_EQ(replacement.toPlainText().toStdString(), before.toStdString());
    // Item 0 is the title of the pop-up, so it must still be the one shown.
    EXPECT_EQ(inserts.currentIndex(), 0);
    EXPECT_FALSE(window.isWindowModified());
    closeAndForget(window);
}

// Templates are shown in the font of references, and follow a change of it.
TEST_F(StyleEditor, TemplatesTakeTheDisplayFont)
{
    launch();
    auto& settings = Platform::PreferenceDomain::application();
    QMStyleEditorController& window = edit("Numbered");
    window.showPanel(14);
    auto& prefix = control<TemplateField>(window, "Start each reference with:");
    settings.setValues(
        {{"prefFontsDisplayFont", QApplication::font().family()}, {"prefFontsDisplayFontSize", "27"}});
    // Writing the settings informs nobody. The message names the group of preferences that
    // changed, and the open page takes the new font on hearing it.
    Controller::MessageBus::application().Send(PreferencesChanged{.panels = {PreferencePanel::DisplayFonts}});
    EXPECT_EQ(prefix.font().pointSizeF(), 27);
    // Empty strings stand for no choice, which returns the field to a default font. The second
    // message is needed for the same reason as the first.
    settings.setValues({{"prefFontsDisplayFont", QString()}, {"prefFontsDisplayFontSize", QString()}});
    Controller::MessageBus::application().Send(PreferencesChanged{.panels = {PreferencePanel::DisplayFonts}});
    EXPECT_NE(prefix.font().pointSizeF(), 27);
    closeAndForget(window);
}

// The preview stores what is typed as it comes; undoing it gives the style back the templates it had.
TEST_F(StyleEditor, TypingUndoneAfterThePreviewLeavesTheTemplatesAsTheyWere)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    // A copy, as the document's own record changes with each refresh below.
    const Orvane::BibStyleRec before = window.document().style();
    for (const int panel : {6, 12, 14}) {
        window.showPanel(panel);
        for (TemplateField* field : window.currentPanel()->findChildren<TemplateField*>()) {
            // The first refresh stores the style with Extra in the template; the second stores it
            // again after the undo. The template must then be the one from before, not one parsed
            // anew from the same text.
            field->insert("Extra");
            window.refreshPreview();
            field->undo();
            window.refreshPreview();
        }
    }
    window.showPanel(0);
    const Orvane::BibStyleRec& after = window.document().style();
    // Each kind of template that the three pages edit is compared, the second ones of the
    // citations and the texts around each reference included.
    EXPECT_EQ(after.citation.templates, before.citation.templates);
    EXPECT_EQ(after.citation.secondaryTemplates, before.citation.secondaryTemplates);
    EXPECT_EQ(after.bibliography.templates, before.bibliography.templates);
    EXPECT_EQ(after.bibliography.prefixGroups, before.bibliography.prefixGroups);
    EXPECT_EQ(after.bibliography.suffixGroups, before.bibliography.suffixGroups);
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// A template row shows the fields by their names in its type, which the preferences may change meanwhile.
TEST_F(StyleEditor, ATemplateBeingEditedKeepsItsFieldsWhenTheirNamesChange)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(12);
    auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    TemplateField* journal = nullptr;
    for (int row = 0; row < page.rowCount(); ++row) {
        if (page.rowTitle(row) == "Journal Article")
            journal = page.rowField(row);
    }
    ASSERT_TRUE(journal);
    ASSERT_THAT(journal->toPlainText().toStdString(), HasSubstr("Issue"));
    // The space makes this an edited row, whose fields are read from its text. With the old name
    // in that text and the new one in the preferences, the field would be taken for plain words.
    journal->insert(" ");
    window.refreshPreview();

    RefTypesMap types;
    std::vector<Field> fields;
    LoadRefTypesMap(types, fields);
    // The row shows the field as Issue until now; the same field is called Issue Number from here
    // on.
    types[RefType::JournalArticle].fields[Field::Number] = L"Issue Number";
    SaveRefTypesMap(types);
    Controller::MessageBus::application().Send(
        PreferencesChanged{.panels = {PreferencePanel::ReferenceTypes}});
    page.rowField(0)->insert(" "); // Whichever row the page shows now, the window stores it.
    window.showPanel(0);
    const auto local = static_cast<std::int16_t>(MapRefType::GlobaltoQM(RefType::JournalArticle));
    const Orvane::Groups& groups = window.document().style().bibliography.templates.at(local).groups;
    // Looks for the id of the field, which doesn't depend on the name it has at the moment.
    EXPECT_TRUE(std::ranges::any_of(groups, [](const Orvane::GroupRec& group) {
        return group.fieldId == MapField::GlobaltoQM(Field::Number);
    })) << "the issue is still a field, not the text of its old name";

    // The names were saved outside the window, so they are put back explicitly; closing the style
    // wouldn't undo them.
    LoadRefTypesMapWithDefaults(types, fields);
    SaveRefTypesMap(types);
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

TEST_F(StyleEditor, AReferenceTypeAddedToTheTemplatesComesIntoView)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(12);
    auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    const int rows = page.rowCount();
    // Adds an empty row for the type and selects it, as a choice in the page's pop-up does. A
    // style with a template for this type would make the row count below fail.
    page.setUpWithRefType(RefType::Equation);
    ASSERT_EQ(page.rowCount(), rows + 1);
    ASSERT_EQ(page.selectedRow(), page.rowField(rows));
    const QWidget& view = *page.parentWidget(); // The viewport of the page's scroll area.
    const auto shown = [&] {
        const TemplateField& added = *page.rowField(rows);
        // The row is mapped into the viewport and cut to its visible part. More than half its
        // height has to remain, so a sliver at the lower edge doesn't count as shown.
        return view.rect().intersected(QRect(added.mapTo(&view, QPoint()), added.size())).height() >
               added.height() / 2;
    };
    settle(); // The layout places the row.
    EXPECT_TRUE(shown()) << "the new row is the last, below what the page showed";
    closeAndForget(window);
}

// The identity of a page is also its key in the help book, so a page added to the editor or
// renamed needs a matching section in style-editor.md.
TEST_F(StyleEditor, EveryPageHasASectionOfHelp)
{
    launch();
    const HelpBook book(Platform::Folders::resources() + "/Help");
    QMStyleEditorController& window = edit("APA 6th");
    for (int panel = 0; panel < kStylePanelCount; ++panel) {
        window.showPanel(panel);
        const QString topic = window.secretIdentity();
        EXPECT_EQ(book.pageFor(topic), "style-editor.md") << topic.toStdString();
        EXPECT_FALSE(book.sectionFor(topic).isEmpty()) << topic.toStdString();
    }
    closeAndForget(window);
}

// A field of a page that takes no typing, as the style's name and times, shows as text, not as a box to type
// in.
TEST_F(StyleEditor, OnlyTheFieldsThatTakeTypingLookLikeFields)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    int readOnly = 0;
    for (int panel = 0; panel < kStylePanelCount; ++panel) {
        for (const QLineEdit* field : window.panel(panel)->findChildren<QLineEdit*>()) {
            // The line edit inside an editable pop-up has no frame of its own, as the pop-up draws
            // it, so it would fail the comparison below without being a field of the page.
            if (qobject_cast<const QComboBox*>(field->parentWidget()))
                continue;
            EXPECT_EQ(field->hasFrame(), !field->isReadOnly()) << panel << " " << field->text().toStdString();
            // Adds 1 for each read-only field, so that the total catches one that turned read-only
            // or editable by mistake.
            readOnly += field->isReadOnly();
        }
    }
    EXPECT_EQ(readOnly, 3); // The name, Created and Modified.
    closeAndForget(window);
}

// The arrows go through the pages down and up, each shown with its topic selected, and pass over the topics
// that only hold pages, where they stopped with no topic selected and the page before still shown.
TEST_F(StyleEditor, TheArrowsGoFromPageToPageOverTheTopicsThatHoldThem)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    activate(&window);
    QTreeWidget& topics = window.pageTree();
    topics.setFocus();
    // Starts with the page already shown and presses the key once for every other page, so each
    // has to be reached exactly once and none may take two presses.
    const auto visit = [&](Qt::Key key, int first) {
        std::vector<int> visited{first};
        for (int press = 1; press < kStylePanelCount; ++press) {
            QTest::keyClick(&topics, key);
            QCoreApplication::processEvents();
            QTreeWidgetItem* topic = topics.currentItem();
            ASSERT_NE(topic, nullptr);
            // A topic carries the number of its page as its data; the topics that only hold others
            // have a negative one, at which the arrows must not stop.
            const int panel = topic->data(0, Qt::UserRole).toInt();
            ASSERT_GE(panel, 0) << topic->text(0).toStdString();
            EXPECT_TRUE(topic->isSelected()) << topic->text(0).toStdString();
            EXPECT_EQ(window.currentPanel(), window.panel(panel)) << topic->text(0).toStdString();
            visited.push_back(panel);
        }
        std::sort(visited.begin(), visited.end());
        // Sorted neighbours that are equal would make unique return an earlier position, so this
        // says that no page was visited twice. With the count checked next, none was left out
        // either.
        EXPECT_EQ(std::unique(visited.begin(), visited.end()), visited.end());
        EXPECT_EQ(visited.size(), std::size_t(kStylePanelCount));
    };
    window.showPanel(0);
    visit(Qt::Key_Down, 0);
    // Goes back up from wherever the way down ended, and the check after it expects to be at page
    // 0 again.
    visit(Qt::Key_Up, topics.currentItem()->data(0, Qt::UserRole).toInt());
    EXPECT_EQ(window.currentPanel(), window.panel(0));
    closeAndForget(window);
}

// The pages' buttons, check boxes and labelled fields take keys of their own, none of them a key of the
// menus or of another control shown, as many as the letters of their titles leave free, where none had one:
// on a page of few controls every one has a key.
TEST_F(StyleEditor, ThePagesControlsTakeKeysOfTheirOwn)
{
    constexpr int kAboutThisStyle = 0;
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    activate(&window);
    for (int panel = 0; panel < kStylePanelCount; ++panel) {
        window.showPanel(panel);
        // Checked on every page, since each brings other controls beside the same menus. Adding a
        // control or changing a title can create a clash.
        EXPECT_THAT(SharedMnemonics(window), testing::IsEmpty()) << panel;
        // Only this page has few enough controls for every one to find a free letter, so the
        // stronger rule is asked of it alone.
        if (panel == kAboutThisStyle)
            EXPECT_THAT(ControlsWithoutKeys(window), testing::IsEmpty());
    }
}

// From the topics Tab goes through the page and on to the preview below it, where it went to the preview
// first and back up to the page.
TEST_F(StyleEditor, TabReachesEveryControlOfEveryPageBeforeThePreview)
{
    launch();
    for (const char* name : {"APA 6th", "Chicago 17th Footnote"}) {
        QMStyleEditorController& window = edit(name);
        activate(&window);
        for (int panel = 0; panel < kStylePanelCount; ++panel) {
            window.showPanel(panel);
            EXPECT_THAT(KeyboardFaults(window), testing::IsEmpty()) << name << " " << panel;
            // The walk starts from the topics on each page, so the first Tab shows where the page
            // is entered.
            window.pageTree().setFocus();
            QTest::keyClick(&window.pageTree(), Qt::Key_Tab);
            EXPECT_TRUE(window.panel(panel)->isAncestorOf(QApplication::focusWidget()))
                << name << " " << panel;
            // The limit ends the loop if the focus should go round within a page without leaving
            // it; the check that follows then fails instead of the test hanging.
            for (int press = 0; press < 200 && window.panel(panel)->isAncestorOf(QApplication::focusWidget());
                 ++press)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), &window.preview()) << name << " " << panel;
        }
        closeAndForget(window);
    }
}

// A reference type chosen shows its row, empty until something is typed: the style is as it was, and
// closing it asks nothing.
TEST_F(StyleEditor, AReferenceTypesRowIsNoEdit)
{
    launch();
    QMStyleEditorController& window = edit("Vancouver");
    window.showPanel(12); // The bibliography's templates.
    auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    const int rows = page.rowCount();
    const auto popups = page.findChildren<QComboBox*>();
    // The pop-up is known by its first item, which serves as its title.
    QComboBox& types = **std::ranges::find_if(popups, [](const QComboBox* popup) {
        return popup->itemText(0) == qLocalString("Add a Reference Type");
    });
    // Vancouver already has a template for journal articles, so this choice adds nothing. Equation
    // has none and accounts for the one row more.
    choose(types, "Journal Article");
    choose(types, "Equation");
    EXPECT_EQ(page.rowCount(), rows + 1);
    EXPECT_FALSE(window.isWindowModified());
    closeAndForget(window);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// The type popup checks the types that had templates as the page loaded, and the insert popups wait for a
// row to insert into.
TEST_F(StyleEditor, TheTemplatesPopupsShowTypesWithTemplatesAndWaitForARow)
{
    launch();
    QMStyleEditorController& window = edit("Vancouver");
    activate(&window);
    window.showPanel(12);
    auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    const auto popups = page.findChildren<QComboBox*>();
    const auto popup = [&](const char* title) -> QComboBox& {
        return **std::ranges::find_if(
            popups, [title](const QComboBox* each) { return each->itemText(0) == qLocalString(title); });
    };
    QComboBox& types = popup("Add a Reference Type");
    // The check marks are data of the items and can be read without opening the pop-up.
    const auto checked = [&types](const char* type) {
        return types.itemData(types.findText(type), Qt::CheckStateRole).value<Qt::CheckState>();
    };
    EXPECT_EQ(checked("Journal Article"), Qt::Checked);
    EXPECT_EQ(checked("Generic"), Qt::Checked);
    EXPECT_EQ(checked("Equation"), Qt::Unchecked);
    EXPECT_FALSE(popup("Insert Field").isEnabled());
    EXPECT_FALSE(popup("Insert Special").isEnabled());
    // The new row is selected at once, which gives the insert pop-ups their target, while the mark
    // of the type stays off.
    choose(types, "Equation");
    EXPECT_EQ(checked("Equation"), Qt::Unchecked) << "a row added is no template yet";
    EXPECT_TRUE(popup("Insert Field").isEnabled());
    EXPECT_TRUE(popup("Insert Special").isEnabled());
    closeAndForget(window);
}

// The footnotes' format decides what their templates take: formatted as citations in the text, the works
// cited don't join the bibliography and no template can be edited; with templates of their own the first row
// takes what the popups insert. The page takes the focus from nobody: the topics' arrows go on past it, where
// they stopped in its first template.
TEST_F(StyleEditor, TheFootnotesFormatDecidesWhatTheirTemplatesTake)
{
    launch();
    QMStyleEditorController& window = edit("Chicago 17th Footnote");
    activate(&window);
    QTreeWidget& topics = window.pageTree();
    // The topics aren't in the order of the page numbers: going up from 28 the arrows come to 27,
    // then 22, then 21.
    window.showPanel(28);
    topics.setFocus();
    QTest::keyClick(&topics, Qt::Key_Up);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.currentPanel(), window.panel(27));
    // Sent to whichever widget has the focus, as the keyboard would. If a page had taken it, the
    // key would go there and the topic would stay the same.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.currentPanel(), window.panel(22));
    EXPECT_EQ(QApplication::focusWidget(), &topics);
    auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    // The first row is selected without having the focus, which is enough to switch the insert
    // pop-ups on.
    EXPECT_EQ(page.selectedRow(), page.rowField(0));
    const auto popups = page.findChildren<QComboBox*>();
    const auto popup = [&](const char* first) -> QComboBox& {
        return **std::ranges::find_if(
            popups, [first](const QComboBox* each) { return each->itemText(0) == qLocalString(first); });
    };
    QComboBox& inserts = popup("Insert Field");
    QComboBox& types = popup("Add a Reference Type");
    EXPECT_TRUE(inserts.isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.currentPanel(), window.panel(21));

    // The arrow above moved on to page 21, so the page is shown again before its controls are
    // used.
    window.showPanel(22);
    const auto boxes = page.findChildren<QCheckBox*>();
    QCheckBox& included = **std::ranges::find_if(boxes, [](const QCheckBox* box) {
        return shown(*box) == qLocalString("Add the cited works to the bibliography");
    });
    ASSERT_TRUE(included.isChecked());
    QComboBox& format = popup("Same as the bibliography");
    // Says whether every row can be edited, for the state with templates of their own. The other
    // state is checked on the first and the last row.
    const auto rowsEditable = [&page] {
        for (int row = 0; row < page.rowCount(); ++row) {
            if (page.rowField(row)->isReadOnly())
                return false;
        }
        return true;
    };
    choose(format, qLocalString("Same as citations in the text"));
    // The box is cleared and also disabled, so the user can't ask for works in the bibliography
    // that this format doesn't put there.
    EXPECT_FALSE(included.isChecked());
    EXPECT_FALSE(included.isEnabled());
    EXPECT_FALSE(inserts.isEnabled());
    EXPECT_FALSE(types.isEnabled());
    EXPECT_TRUE(page.rowField(0)->isReadOnly());
    EXPECT_TRUE(page.rowField(page.rowCount() - 1)->isReadOnly());
    // Everything comes back, the selection of the first row included, without which the insert
    // pop-ups would have no target.
    choose(format, qLocalString("Templates of their own"));
    EXPECT_TRUE(included.isEnabled());
    EXPECT_TRUE(rowsEditable());
    EXPECT_EQ(page.selectedRow(), page.rowField(0));
    EXPECT_TRUE(inserts.isEnabled());
    EXPECT_TRUE(types.isEnabled());
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// A footnote style that uses short forms but has none shows those of its templates: Generic's, and each
// type's that differs from it, which are stored once the page is.
TEST_F(StyleEditor, FootnotesWithoutShortFormsShowThoseOfTheirTemplates)
{
    launch();
    Orvane::BibStyleRec style;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf("Chicago 17th Footnote"), style));
    // No short forms are stored although the style asks for them, so whatever the rows show must
    // have been derived from the full templates.
    style.footnote.repeated.shortForm.templates.clear();
    style.footnote.repeated.useShortForm = true;
    style.footnote.repeated.shortFormFlag = false;
    const CPath file = folder / "Short.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(file, style), OVServices::Status::Ok);
    editors().edit(ContentKind::Style, file.qstring());
    QMStyleEditorController& window = *editors().windows().back();
    window.showPanel(22);
    auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    const auto shortForm = [&page](const QString& type) {
        for (int row = 0; row < page.rowCount(); ++row) {
            if (page.rowTitle(row) == type + qLocalString(" - Short form"))
                return page.rowField(row)->toPlainText();
        }
        // Kept apart from an empty text, because a row that is there but empty has a meaning of
        // its own: the generic short form serves the type.
        return QString("no row");
    };
    EXPECT_THAT(shortForm("Generic").toStdString(), AllOf(HasSubstr("Author"), HasSubstr("Cited")));
    EXPECT_THAT(shortForm("Generic").toStdString(), Not(HasSubstr("Title")));
    EXPECT_EQ(shortForm("Book"), "") << "Generic's serves it";
    // This type's short form leaves the author out, so it differs from the generic one and gets a
    // text in its row.
    EXPECT_THAT(shortForm("Edited Book").toStdString(), AllOf(HasSubstr("Cited"), Not(HasSubstr("Author"))));
    const auto boxes = page.findChildren<QCheckBox*>();
    EXPECT_TRUE((*std::ranges::find_if(boxes, [](const QCheckBox* box) {
                    return shown(*box) == qLocalString("Short forms leave out the title");
                }))->isChecked());
    window.showPanel(0);
    EXPECT_TRUE(window.document().style().footnote.repeated.shortForm.templates.empty())
        << "a page only looked at leaves the style as it is";

    window.showPanel(22);
    // Any edit makes the page store. Then the derived forms go into the record, but none for Book,
    // whose empty row says that it has no form of its own.
    page.rowField(0)->insert(" ");
    window.showPanel(0);
    const Orvane::TemplateMap& stored = window.document().style().footnote.repeated.shortForm.templates;
    EXPECT_TRUE(stored.contains(Orvane::kGenericTemplate));
    EXPECT_TRUE(stored.contains(MapRefType::GlobaltoQM(RefType::EditedBook)));
    EXPECT_FALSE(stored.contains(MapRefType::GlobaltoQM(RefType::Book)));
    EXPECT_TRUE(window.document().style().footnote.repeated.useShortForm);
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// A footnote style without a template for Generic shows Generic's two rows first, as the bibliography's
// page does, where they came among the types in the order of their numbers.
TEST_F(StyleEditor, FootnoteTemplatesWithoutGenericsShowItsRowsFirst)
{
    launch();
    Orvane::BibStyleRec style;
    ASSERT_TRUE(Orvane::StyleUtils::GetStyleWithPath(styles().pathOf("Chicago 17th Footnote"), style));
    // Only the full template is removed; the generic short form stays, so the two rows have to be
    // built from different states.
    style.footnote.templates.erase(Orvane::kGenericTemplate);
    const CPath file = folder / "No Generic.qms";
    ASSERT_EQ(Orvane::StyleUtils::SaveStyle(file, style), OVServices::Status::Ok);
    editors().edit(ContentKind::Style, file.qstring());
    QMStyleEditorController& window = *editors().windows().back();
    window.showPanel(22);
    auto& page = dynamic_cast<StyleTemplatePage&>(*window.currentPanel());
    ASSERT_GT(page.rowCount(), 3);
    EXPECT_EQ(page.rowTitle(0), "Generic");
    EXPECT_EQ(page.rowTitle(1), "Generic" + qLocalString(" - Short form"));
    // The row is there to be filled in, but empty, as the style has no such template.
    EXPECT_EQ(page.rowField(0)->toPlainText(), "");
    EXPECT_NE(page.rowField(1)->toPlainText(), "") << "the short form it has";
    EXPECT_EQ(page.rowTitle(2), "Journal Article");
    // From the third row on no generic one may come again, so the two at the top are its only
    // rows.
    for (int row = 2; row < page.rowCount(); ++row)
        EXPECT_FALSE(page.rowTitle(row).startsWith("Generic")) << row;
    closeAndForget(window);
}

// A template field shows its whitespace as marks, a no-break space apart from a space, and small
// capitals as capitals, while the text keeps its case and its faces; what is pasted as plain text takes
// the style of where it goes.
TEST_F(StyleEditor, TemplateFieldsShowWhitespaceAndCapitalsAsTheyKeepTheText)
{
    launch();
    // Draws the text in a new field of a fixed size, so two images differ only if the texts are
    // drawn differently.
    const auto drawn = [](const CStyledString& text) {
        TemplateField field;
        field.resize(200, 60);
        field.setTemplateText(text);
        return field.grab().toImage();
    };
    const auto plain = [](const wchar_t* text) { return CStyledString(text); };
    EXPECT_NE(drawn(plain(L"p.\u00A0Pages")), drawn(plain(L"p. Pages")));
    // The control for the comparisons around it: equal texts must give equal images, or the
    // differences found would prove nothing.
    EXPECT_EQ(drawn(plain(L"p. Pages")), drawn(plain(L"p. Pages")));
    EXPECT_NE(drawn(plain(L"Title\tPages")), drawn(plain(L"Title Pages")));
    EXPECT_NE(drawn(plain(L"Title")), drawn(plain(L"Title ")));

    CStyledString smallCaps;
    smallCaps.AddStyledText(L"Author", TextStyle{.face = Face::SmallCaps});
    EXPECT_EQ(drawn(smallCaps), drawn(plain(L"AUTHOR")));
    TemplateField field;
    field.setTemplateText(smallCaps);
    // The field draws capitals but keeps Author with its small-capitals face, and setting a text
    // doesn't count as touching it.
    EXPECT_EQ(field.templateText(), smallCaps);
    EXPECT_TRUE(field.isUntouched());

    CStyledString copied;
    copied.AddStyledText(L"p.\u00A0", TextStyle{.face = Face::Italic});
    copied.AddStyledText(L"Pages", TextStyle{});
    TemplateField source;
    source.setTemplateText(copied);
    source.selectAll();
    // The clipboard receives the text with its italic part, so the paste below really has faces to
    // leave behind.
    source.copy();
    QTextCursor end = field.textCursor();
    end.movePosition(QTextCursor::End);
    field.setTextCursor(end);
    field.pasteAsPlainText();
    CStyledString pasted = smallCaps;
    // The pasted text stands entirely in small capitals, the face at the end of the field, and the
    // no-break space has come through the clipboard unchanged.
    pasted.AddStyledText(L"p.\u00A0Pages", TextStyle{.face = Face::SmallCaps});
    EXPECT_EQ(field.templateText(), pasted);
}

TEST_F(StyleEditor, CategoriesAreHeadingsAndTypeLines)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(16);
    auto& page = dynamic_cast<StyleCategoriesPage&>(*window.currentPanel());
    // The last line has no line break, and still names its type.
    page.text().setPlainText("Books\nBook\nEdited Book\n`Journal Article\nJournal Article");
    page.StoreData(window.document());
    // Refers to the list inside the live document, so it follows each StoreData below.
    const auto& groups = window.document().style().bibliography.categories.groups;
    ASSERT_EQ(groups.size(), 2u);
    // The heading is stored with its line break, as a carriage return, and without the backquote
    // of the text.
    EXPECT_EQ(groups[0].heading.text(), L"Books\r");
    EXPECT_EQ(groups[0].refTypes, (std::vector<std::int32_t>{MapRefType::GlobaltoQM(RefType::Book),
                                                             MapRefType::GlobaltoQM(RefType::EditedBook)}));
    EXPECT_EQ(groups[1].heading.text(), L"Journal Article\r");
    EXPECT_EQ(groups[1].refTypes,
              (std::vector<std::int32_t>{MapRefType::GlobaltoQM(RefType::JournalArticle)}));

    page.LoadData(window.document());
    // Shown again, the backquote is back where the heading needs it, and the last line now has its
    // break.
    EXPECT_EQ(page.text().toPlainText(), "Books\nBook\nEdited Book\n`Journal Article\nJournal Article\n");

    // Types before any heading are a category without one, and stay so once shown again.
    page.text().setPlainText("Book\nBooks\nEdited Book\n");
    page.StoreData(window.document());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_TRUE(groups[0].heading.empty());
    EXPECT_EQ(groups[0].refTypes, (std::vector<std::int32_t>{MapRefType::GlobaltoQM(RefType::Book)}));
    // A copy, taken before the page is loaded and stored once more, since groups itself changes
    // with the document.
    const auto stored = groups;
    page.LoadData(window.document());
    EXPECT_EQ(page.text().toPlainText(), "Book\nBooks\nEdited Book\n");
    page.StoreData(window.document());
    EXPECT_EQ(groups, stored);
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// A type chosen in the popup is a type's line wherever a heading's faces and alignment went on: Return after
// a bold, centred heading begins a bold, centred line, where the name chosen read as a second heading.
TEST_F(StyleEditor, ATypeChosenAfterAHeadingNamesItsType)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    activate(&window);
    window.showPanel(16);
    auto& page = dynamic_cast<StyleCategoriesPage&>(*window.currentPanel());
    TemplateField& text = page.text();
    text.clear();
    text.setFocus();
    click(window, qLocalString("Heading Centered"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // With nothing selected this sets the format for the typing that follows. Return then carries
    // both it and the alignment over to the next line.
    text.mergeCurrentCharFormat(bold);
    QTest::keyClicks(&text, "Books");
    QTest::keyClick(&text, Qt::Key_Return);
    const auto popups = page.findChildren<QComboBox*>();
    QComboBox& types = **std::ranges::find_if(popups, [](const QComboBox* popup) {
        return popup->itemText(0) == qLocalString("Insert Reference Type");
    });
    choose(types, "Book");
    // Typed, not chosen, on the line after the first type; it has to count as a type as well.
    QTest::keyClicks(&text, "Edited Book");
    window.showPanel(0);
    const auto& groups = window.document().style().bibliography.categories.groups;
    // One category in all: had the chosen name kept the look of a heading, it would have begun a
    // second one.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].heading.text(), L"Books\r");
    EXPECT_EQ(groups[0].kind, Orvane::ReferenceHeadingAlignment::Centered);
    EXPECT_EQ(groups[0].refTypes, (std::vector<std::int32_t>{MapRefType::GlobaltoQM(RefType::Book),
                                                             MapRefType::GlobaltoQM(RefType::EditedBook)}));

    // Chosen at the start of the heading, it goes on a line before it, which keeps its alignment.
    window.showPanel(16);
    text.setFocus();
    text.moveCursor(QTextCursor::Start);
    choose(types, "Journal Article");
    window.showPanel(0);
    // The type stands before any heading now and so makes a category without one, in front of the
    // centred Books.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].refTypes,
              (std::vector<std::int32_t>{MapRefType::GlobaltoQM(RefType::JournalArticle)}));
    EXPECT_EQ(groups[1].heading.text(), L"Books\r");
    EXPECT_EQ(groups[1].kind, Orvane::ReferenceHeadingAlignment::Centered);
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// A click on a heading's alignment leaves the keyboard in the text, where the button took it and what was
// typed next went nowhere.
TEST_F(StyleEditor, AligningAHeadingLeavesTheTypingInTheCategories)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    activate(&window);
    window.showPanel(16);
    auto& page = dynamic_cast<StyleCategoriesPage&>(*window.currentPanel());
    TemplateField& text = page.text();
    text.clear();
    // Real mouse events are used here and for the button, because only they move the focus; the
    // click() helper would press the button without touching it.
    QTest::mouseClick(text.viewport(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&text] { return text.hasFocus(); }));
    const auto buttons = page.findChildren<QPushButton*>();
    QPushButton& centre = **std::ranges::find_if(buttons, [](const QPushButton* button) {
        return shown(*button) == qLocalString("Heading Centered");
    });
    QTest::mouseClick(&centre, Qt::LeftButton);
    EXPECT_TRUE(centre.isChecked());
    // Sent to the widget that has the focus and not to the text itself, as a button that had kept
    // the focus would otherwise go unnoticed.
    QTest::keyClicks(QApplication::focusWidget(), "Books");
    EXPECT_EQ(text.toPlainText(), "Books");
    // The alignment belongs to the paragraph, so it was set before anything was typed and holds
    // for the words that came after.
    EXPECT_TRUE(text.textCursor().blockFormat().alignment() & Qt::AlignHCenter);
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

// The categories' popup offers the types by the names that the text shows, also once Preferences renames
// them, where it kept the old names, whose lines read as headings.
TEST_F(StyleEditor, TheCategoriesOfferTheTypesByTheirNamesAsTheyAreNow)
{
    launch();
    QMStyleEditorController& window = edit("APA 6th");
    window.showPanel(16);
    RefTypesMap renamed;
    std::vector<Field> fields;
    LoadRefTypesMap(renamed, fields);
    renamed[RefType::Book].name = L"Monograph";
    SaveRefTypesMap(renamed);
    Controller::MessageBus::application().Send(
        PreferencesChanged{.panels = {PreferencePanel::ReferenceTypes}});
    auto& page = dynamic_cast<StyleCategoriesPage&>(*window.currentPanel());
    const auto popups = page.findChildren<QComboBox*>();
    QComboBox& types = **std::ranges::find_if(popups, [](const QComboBox* popup) {
        return popup->itemText(0) == qLocalString("Insert Reference Type");
    });
    // The old name must be gone from the list; the text would no longer recognise it as a type.
    EXPECT_EQ(types.findText("Book"), -1);
    page.text().clear();
    // Chosen only if it is offered, so that a missing name shows in the checks after the
    // preferences have been put back.
    if (types.findText("Monograph") >= 0)
        choose(types, "Monograph");
    window.showPanel(0);
    // Restored before the first ASSERT, which would leave the test early and keep the renamed type
    // in the settings.
    LoadRefTypesMapWithDefaults(renamed, fields);
    SaveRefTypesMap(renamed);
    const auto& groups = window.document().style().bibliography.categories.groups;
    ASSERT_EQ(groups.size(), 1u);
    // The record holds the number of the type, so neither name appears in it.
    EXPECT_EQ(groups[0].refTypes, (std::vector<std::int32_t>{MapRefType::GlobaltoQM(RefType::Book)}));
    window.document().setDocumentEdited(false);
    closeAndForget(window);
}

TEST_F(StyleEditor, ANewStyleSavedShowsItsNameAndTimesAtOnce)
{
    launch();
    editors().newDocument(ContentKind::Style);
    QMStyleEditorController& window = *editors().windows().back();
    EXPECT_EQ(control<QLineEdit>(window, "Style name:").text(), "Untitled Style");
    nameInSaveAs("Fresh");
    EXPECT_TRUE(run("file.saveAs", &window));
    // The same page has been shown all along, so the save itself has to refresh its fields;
    // nothing here loads the page again.
    EXPECT_EQ(control<QLineEdit>(window, "Style name:").text(), "Fresh");
    EXPECT_FALSE(control<QLineEdit>(window, "Modified:").text().isEmpty());
    closeAndForget(window);
}

TEST_F(StyleEditor, TheOutputStylesMenuEditsTheCurrentStyleAndMakesNewOnes)
{
    launch();
    styles().setCurrentItem("Vancouver");
    // Qualified because the choose of this fixture, which takes a pop-up, hides the one of the
    // base class for menus.
    ASSERT_TRUE(ApplicationTest::choose("edit.outputStyles", "Edit \"Vancouver\""));
    ASSERT_EQ(editors().windows().size(), 1u);
    EXPECT_EQ(editors().windows().back()->windowTitle(), "Vancouver[*]");
    ASSERT_TRUE(ApplicationTest::choose("edit.outputStyles", "New Style..."));
    ASSERT_EQ(editors().windows().size(), 2u);
    EXPECT_EQ(editors().windows().back()->windowTitle(), "Untitled Style[*]");
}

TEST_F(StyleEditor, OpensAStyleFileAndNewStyles)
{
    launch();
    // A copy outside the folders of the styles, so the window takes its title from the name of the
    // file.
    const CPath file = folder / "Opened.qms";
    ASSERT_TRUE(CFileUtils::copy(styles().pathOf("Vancouver"), file));
    documents().openDocumentWithContentsOfFile(file);
    ASSERT_EQ(editors().windows().size(), 1u);
    EXPECT_EQ(editors().windows().back()->windowTitle(), "Opened[*]");
    // The same file a second time must not open a second window, in which edits could overwrite
    // those of the first.
    documents().openDocumentWithContentsOfFile(file);
    EXPECT_EQ(editors().windows().size(), 1u) << "the open one comes to the front";

    editors().newDocument(ContentKind::Style);
    ASSERT_EQ(editors().windows().size(), 2u);
    QMStyleEditorController& untitled = *editors().windows().back();
    EXPECT_EQ(untitled.windowTitle(), "Untitled Style[*]");
    // Even a style that was never saved has to format the samples, so the preview isn't empty
    // before the first edit.
    untitled.refreshPreview();
    EXPECT_THAT(untitled.preview().toPlainText().toStdString(), HasSubstr("Alvarez"));
}

} // namespace
