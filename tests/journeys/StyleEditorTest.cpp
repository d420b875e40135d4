/*
 * Makes a numbered style by working the style editor's own panels, then has qmwrite format a paper
 * with it and reads the result back through LibreOffice. The style passes from one half to the
 * other only by its name, My Journal, so the editor has to save it before the paper is formatted.
 * The expected text ties each choice made in the editor to something visible in the citations or
 * the bibliography.
 */
#include "addin/prefs/QMPrefs.h"
#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/styleeditor/StyleEditorFeature.h"
#include "desktop/styleeditor/pages/StyleTemplatePage.h"
#include "desktop/styleeditor/pages/TemplateField.h"
#include "desktop/styleeditor/window/QMStyleEditorController.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/ITermLists.h"
#include "support/LibreOffice.h"
#include "support/NextDialog.h"
#include "support/addin/AddinTest.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QScopeGuard>

using testing::HasSubstr;

namespace {

// As the user clicks it, by its title as it reads, without the mark of its key.
void click(QMStyleEditorController& window, const QString& title)
{
    // Searches just the panel on show, so showPanel has to come first. The first button with the
    // title is clicked.
    for (auto* button : window.currentPanel()->findChildren<QAbstractButton*>()) {
        if (button->text().remove('&') == title)
            return button->click();
    }
    // Doesn't stop the caller: the remaining steps still run, and the test is marked as failed.
    ADD_FAILURE() << "no button " << title.toStdString();
}

// A journal's own numbered style, made from APA 6th in the style editor of the desktop application.
void makeMyJournal()
{
    // Lives only as long as this function, so the editor is gone before the test builds its
    // library.
    QMApplicationDelegate application(CreateFeatures());
    ASSERT_TRUE(application.launch({}));
    auto& editors = *dynamic_cast<StyleEditorFeature*>(Providers::application().find<IStyleEditors>());
    editors.edit(ContentKind::Style, "APA 6th");
    // The window that edit() has just opened is taken to be the last in the list.
    QMStyleEditorController& window = *editors.windows().back();
    window.showPanel(6);
    dynamic_cast<StyleTemplatePage&>(*window.currentPanel())
        .rowField(0)
        ->setPlainText("[Bibliography Number]");
    window.showPanel(4);
    click(window, "Abbreviation 1");
    window.showPanel(15);
    click(window, "Order of appearance");
    window.showPanel(21);
    click(window, "Sentence style capitalization");
    window.showPanel(14);
    window.currentPanel()
        ->findChild<TemplateField*>("Start each reference with:")
        ->insert("[Bibliography Number] ");
    // Set up before the save, because saveDocumentAs asks for the name and the handler must
    // already be waiting for that sheet.
    OnNextDialog([](QDialog& sheet) {
        sheet.findChild<QLineEdit*>("name")->setText("My Journal");
        sheet.accept();
    });
    EXPECT_EQ(window.document().saveDocumentAs(&window), StyleEditorDocument::SaveResult::Saved);
    window.close();
}

} // namespace

TEST(StyleEditorJourney, AStyleMadeInTheEditorFormatsAPaper)
{
    // The word processor keeps My Journal as its style, in the home that the next journey shares.
    const auto forget = qScopeGuard([] { QMPrefs::AddinDomain().clear(); });
    makeMyJournal();
    TestLibrary library;
    // The order of adding matters: the paper cites Wu as #1 and Kim as #2.
    library.add({{Field::Author, L"Wu, Al"},
                 {Field::Year, L"2020"},
                 {Field::Title, L"Mice in Meadows"},
                 {Field::PlacePublished, L"Oslo"},
                 {Field::Publisher, L"Fjord"}},
                RefType::Book);
    library.add({{Field::Author, L"Kim, Su"},
                 {Field::Year, L"2018"},
                 {Field::Title, L"Lakes Run Dry"},
                 {Field::SecondaryTitle, L"Lake Science"},
                 {Field::Volume, L"3"},
                 {Field::Pages, L"12-19"}},
                RefType::JournalArticle);
    // The bibliography should show the short form, "Lake Sci.", although the record holds "Lake
    // Science".
    const Quillmark::Term journal[] = {{"Lake Science", {"Lake Sci."}}};
    int added = 0;
    ASSERT_EQ(GetTermLists(&*library)->GetListForField(Field::SecondaryTitle)->AddTerms(journal, added),
              Status::Ok);
    library.close();
    RunningDesktop desktop(library.path());
    WordFixture word;
    const CPath paper = library.folder() / "paper.docx";
    // Kim is cited first but was added second, so numbering by order of appearance gives Kim [1]
    // and Wu [2]; numbering by record would give the reverse.
    word.save(word.add(L"Lakes {Kim, 2018 #2} and mice {Wu, 2020 #1}."), paper);

    const CPath formatted = library.folder() / "formatted.docx";
    ASSERT_EQ(QProcess::execute(Platform::Folders::programs() + "/qmwrite",
                                {paper.qstring(), "--style", "My Journal", "--run", "QMFormatBibliography",
                                 "--save-as", formatted.qstring()}),
              0);
    std::wstring marked;
    LibreOffice::Read(formatted).forEachRun([&](std::wstring_view run, const TextStyle& style) {
        // Puts asterisks around italic runs, so one plain text shows both words and style: an
        // italic run "Mice in meadows" becomes "*Mice in meadows*".
        const std::wstring_view mark = style.face & Face::Italic ? L"*" : L"";
        marked += std::wstring(mark) + std::wstring(run) + std::wstring(mark);
    });
    const std::string read = Common::ToUTF8(marked);
    EXPECT_THAT(read, HasSubstr("Lakes [1] and mice [2].")) << read;
    // Shows several choices at once: the number before the reference, "Lakes Run Dry" in sentence
    // style, the abbreviated journal, and the pages 12-19 joined by an en dash.
    EXPECT_THAT(read, HasSubstr("[1] Kim, S. (2018). Lakes run dry. *Lake Sci., 3*, 12–19.")) << read;
    EXPECT_THAT(read, HasSubstr("[2] Wu, A. (2020). *Mice in meadows*. Oslo: Fjord.")) << read;
}
