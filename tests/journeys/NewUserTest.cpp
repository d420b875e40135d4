#include "desktop/content/StylePopup.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/library/search/QuickSearchField.h"
#include "desktop/library/window/QMLibraryWindow.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/process/SingleInstance.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "support/LibreOffice.h"
#include "support/NextDialog.h"
#include "support/TestPdf.h"
#include "support/addin/RunningDesktop.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTextEdit>

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;

namespace {

// What ships with Quillmark for trying it: the references of the sample library, and a paper that cites four
// of them by temporary citations.
CPath sample(const char* name)
{
    return CPath(CSystemPath(CSystemPath::app_folder)) / "Sample" / name;
}

std::vector<QString> namesIn(const CPath& folder)
{
    const QStringList names = QDir(folder.qstring()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    return {names.begin(), names.end()};
}

// Someone who has just installed Quillmark, with the sample and nothing else: the application in this
// process, driven through its menus, panels and dialogs; then the word processor with the add-in, and the
// application that it reaches, as processes of their own.
class NewUserJourney : public ApplicationTest {
protected:
    QMLibraryWindow& window() const { return *static_cast<QMLibraryWindow*>(library().window()); }
    static ILibraryWindow& library() { return *documents().frontDocument(); }
    static ILibraryGroups& groups() { return *library().providers().find<ILibraryGroups>(); }
    static std::vector<std::string> shown() { return TextsOf(*library().currentRecordList(), Field::Title); }

    // How many references the user group of that name holds; -1 when there is none.
    static int countOf(std::wstring_view name)
    {
        for (const GroupSetInfo& set : groups().groupSets()) {
            for (const GroupInfo& group : set.groups) {
                if (group.name == name)
                    return groups().recordsOf(group.id)->GetCount();
            }
        }
        return -1;
    }

    void import(const CPath& path, const QString& option)
    {
        filePanels.answer(path, 0, [=](const FilePanel& panel) {
            panel.accessory->findChild<QComboBox*>("importOptions")->setCurrentText(option);
        });
        ASSERT_TRUE(run("file.import"));
        afterProgress();
    }

    // A progress window that has gone leaves no window active where no window manager gives the activation
    // back to the library's.
    void afterProgress() const
    {
        settle();
        activate(&window());
    }

    void search(const QString& text)
    {
        window().searchField().setFocus();
        QTest::keyClicks(&window().searchField(), text);
        QTest::keyClick(&window().searchField(), Qt::Key_Return);
        afterProgress();
    }

    // Into whatever has the keyboard, as after a command that asks for a name in place, and presses Return.
    static void type(const QString& text)
    {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
    }

    // A window other than the library's.
    template <class Part>
    QWidget* openWindowWith() const
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != &this->window() && window->isVisible() && window->findChild<Part*>())
                return window;
        }
        return nullptr;
    }

    // Runs a command that opens a modal dialog, which `act` fills in and closes.
    static void inDialog(std::string_view commandId, const std::function<void(QDialog&)>& act)
    {
        OnNextDialog(act);
        ASSERT_TRUE(run(commandId));
        settle();
    }

    // The word processor's command line, as the README shows it. Answers with its exit code.
    static int qmwrite(const CPath& document, const QStringList& options, const CPath& result)
    {
        return QProcess::execute(Platform::Folders::programs() + "/qmwrite",
                                 QStringList{document.qstring(), "--save-as", result.qstring()} + options);
    }
};

} // namespace

TEST_F(NewUserJourney, TheSampleIsImportedOrganisedCitedAndPackedForAColleague)
{
    // Its progress windows show at once, as they do on a busy machine, so that it meets them every time.
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    // The first start makes a library of the user's own.
    launch();
    ASSERT_NE(documents().frontDocument(), nullptr);
    const CPath mine = library().getDatabase()->GetPath();
    EXPECT_EQ(mine.get_item(CPath::item_name), "My Quillmark Library.qmk");

    import(sample("Sample Library.ris"), "RIS");
    EXPECT_EQ(shown().size(), 30u);
    // Its two PDFs, named beside it, are copied into the library.
    const CPath stored = CPath(library().getDatabase()->GetDataFolder()) / "PDF";
    int attached = 0;
    for (const std::string& link : TextsOf(*library().currentRecordList(), Field::FileAttachments)) {
        if (!link.empty())
            EXPECT_TRUE((stored / link.substr(link.find("//") + 2)).exists()) << link;
        attached += !link.empty();
    }
    EXPECT_EQ(attached, 2);
    const CPath pdfs = folder / "Downloads";
    ASSERT_TRUE(CDir::create(pdfs));
    for (const char* name : {"first.pdf", "second.pdf"})
        (void)folder.write(CPath("Downloads") / name,
                           TestPdf{.pages = {std::string("Notes on ") + name}}.bytes());
    import(pdfs, "PDF File or Folder");
    EXPECT_EQ(shown().size(), 2u);
    ASSERT_TRUE(groups().selectGroup(kAllReferencesId));
    EXPECT_EQ(shown().size(), 32u);

    search("finches");
    EXPECT_EQ(shown().size(), 3u);
    ASSERT_TRUE(run("groups.create"));
    type("Finches");
    ASSERT_TRUE(groups().selectGroup(kAllReferencesId));
    search("finches");
    window().tableView().setFocus();
    ASSERT_TRUE(run("edit.selectAll"));
    ASSERT_TRUE(choose("groups.addReferencesTo", "   Finches")) << "A group stands indented below its set.";
    EXPECT_EQ(countOf(L"Finches"), 3);
    inDialog("groups.createSmart", [](QDialog& dialog) {
        QLineEdit* name = dialog.findChild<QLineEdit*>({}, Qt::FindDirectChildrenOnly);
        name->selectAll();
        QTest::keyClicks(name, "By Okafor");
        auto* firstValue = dialog.findChild<QTextEdit*>();
        QTest::keyClicks(firstValue, "Okafor");
        QTest::keyClick(firstValue, Qt::Key_Return);
    });
    EXPECT_EQ(groups().currentGroup().name, L"By Okafor");
    EXPECT_EQ(shown().size(), 3u);

    // Edits the one that the sample paper cites first in its own window, and attaches a file to it.
    const auto titles = shown();
    const auto first = std::ranges::find_if(
        titles, [](const std::string& title) { return title.starts_with("Song learning"); });
    ASSERT_NE(first, titles.end());
    const RecordId edited = IdsOf(*library().currentRecordList()).at(first - titles.begin());
    library().selectRecords(*ListOf({edited}));
    activate(&window());
    window().tableView().setFocus();
    ASSERT_TRUE(run("references.edit"));
    QWidget* editor = openWindowWith<QMRefItemTable>();
    ASSERT_NE(editor, nullptr);
    activate(editor);
    auto* fields = editor->findChild<QMRefItemTable*>();
    ASSERT_TRUE(fields->selectRowUsingFieldID(Field::Title, QMRefAutoCompleteText::kMaxLength, 0));
    QTest::keyClicks(QApplication::focusWidget(), " (revised)");
    filePanels.answer(folder.write("notes.txt", "Read again in May."));
    ASSERT_TRUE(run("references.attachFile"));
    ASSERT_TRUE(run("file.save"));
    ASSERT_TRUE(run("file.close"));
    settle();
    activate(&window());
    EXPECT_THAT(shown(), Contains(HasSubstr("(revised)")));
    EXPECT_EQ(namesIn(CPath(library().getDatabase()->GetDataFolder()) / "PDF").size(), 5u)
        << "The library keeps copies of the sample's two PDFs, the two downloaded and the notes.";

    // Chooses a style in the window, and copies the reference as the style formats it.
    library().selectRecords(*ListOf({edited}));
    auto* styles = window().findChild<StylePopup*>();
    styles->setFocus();
    QTest::keyClicks(styles, "APA");
    settle();
    window().tableView().setFocus();
    ASSERT_TRUE(run("edit.copyFormatted"));
    afterProgress();
    EXPECT_THAT(
        QApplication::clipboard()->text().toStdString(),
        HasSubstr("Okafor, C., & Smith, J. A. (2019). Song learning in zebra finches: the tutor's timing "
                  "(revised)."));

    // Packs the whole library for a colleague, who opens it in a folder of their own.
    inDialog("file.compressedLibrary", [&](QDialog& dialog) {
        filePanels.answer(folder / "For Ana.qmkx");
        dialog.accept();
    });
    afterProgress();
    const CPath colleague = folder / "Colleague";
    ASSERT_TRUE(CDir::create(colleague));
    ASSERT_TRUE(CFileUtils::copy(folder / "For Ana.qmkx", colleague / "For Ana.qmkx"));
    filePanels.answer(colleague / "For Ana.qmkx");
    ASSERT_TRUE(run("file.open"));
    settle();
    EXPECT_EQ(CPath(library().getDatabase()->GetPath()), colleague / "For Ana.qmk");
    EXPECT_EQ(library().getDatabase()->GetRecordCount(), 32);
    EXPECT_EQ(countOf(L"Finches"), 3);
    EXPECT_EQ(countOf(L"By Okafor"), 3);
    EXPECT_EQ(namesIn(colleague / "For Ana.Data/PDF").size(), 5u);

    // Formats the sample paper, which cites four of the references, then changes its style; the word
    // processor reaches the application as a process of its own.
    documents().closeAllDocuments();
    const RunningDesktop desktop(mine);
    const CPath cited = folder / "cited.docx", numbered = folder / "numbered.docx";
    ASSERT_EQ(qmwrite(sample("paper.docx"), {"--run", "QMFormatBibliography"}, cited), 0);
    ASSERT_EQ(qmwrite(cited, {"--style", "Numbered"}, numbered), 0);
    EXPECT_THAT(LibreOffice::Read(numbered).text(),
                AllOf(HasSubstr(L"its amount [1]"), HasSubstr(L"to stay [2]"), HasSubstr(L"calls [3]"),
                      HasSubstr(L"dark hive [4]"), HasSubstr(L"the tutor's timing (revised)"),
                      HasSubstr(L"Waggle dances encode distance")));
}

TEST_F(NewUserJourney, AScriptedRunFailsWhileQuillmarkWaitsForTheUser)
{
    launch();
    import(sample("Sample Library.ris"), "RIS");
    ASSERT_FALSE(HandOverToRunningInstance(Platform::kDesktopProgram, {}))
        << "The add-in reaches this process.";
    QDialog question(&window());
    question.setModal(true);
    question.show();

    QProcess run;
    run.start(Platform::Folders::programs() + "/qmwrite",
              {sample("paper.docx").qstring(), "--run", "QMFormatBibliography", "--save-as",
               (folder / "cited.docx").qstring()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 120'000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_THAT(run.readAllStandardError().toStdString(), HasSubstr("Quillmark can’t answer now"));
    EXPECT_FALSE((folder / "cited.docx").exists());
}
