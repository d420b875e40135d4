#include "desktop/terms/subject/CProgressiveDS.h"
#include "desktop/terms/subject/QMSelectTermsController.h"
#include "desktop/terms/subject/QMSubjBibSetupController.h"
#include "desktop/terms/subject/QMSubjectBibliographyController.h"
#include "desktop/terms/subject/QMSubjectFieldsController.h"
#include "desktop/terms/subject/SubjectBibController.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/TypedPreferences.h"
#include "gateway/RecordExchange.h"
#include "support/LibreOffice.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <gmock/gmock.h>

using testing::ElementsAre, testing::HasSubstr, testing::Not;

namespace {

class SubjectBibliography : public ApplicationTest {
protected:
    void SetUp() override
    {
        library = &launchWithLibrary();
        for (const wchar_t* keywords : {L"smith", L"Smith; mice", L"Smith\rzebra", L"mice"})
            StoreXML(*library->getDatabase(), {},
                     MakeRecord(
                         {{Field::Keywords, keywords}, {Field::Author, L"Li, B."}, {Field::Title, keywords}}),
                     false);
        CBasePtr<OVServices::IRecordList> all;
        FailOnError(library->getDatabase()->GetAllRecords(all));
        controller.setRecordSource(all);
        controller.chosenFields = {Field::Keywords};
        controller.settings.othersSeparate = true;
    }

    std::vector<std::pair<std::wstring, int>> terms()
    {
        std::vector<std::pair<std::wstring, int>> all;
        for (const termCriteria& term : controller.terms())
            all.emplace_back(term.displayText, term.recordCount());
        return all;
    }

    ILibraryWindow* library = nullptr;
    SubjectBibController controller;
};

} // namespace

TEST_F(SubjectBibliography, TermsAreNormalisedAndMergedWhateverTheirCase)
{
    const struct {
        const wchar_t* item;
        const wchar_t *display, *key;
    } cases[] = {
        {L"  the  big sea ", L"the big sea", L"THE BIG SEA"},
        {L"#1 item", L"1 item", L"1 ITEM"},
        {L"(b)", L"b)", L"B)"},
        {L"!!!", L"", L"00000000000000000000"},
        {L"12", L"12", L"00000000000000000012"},
        {L"12a", L"12a", L"12A"},
    };
    for (const auto& [item, display, key] : cases) {
        termCriteria term{.displayText = item, .sortKey = item};
        term.Normalize();
        EXPECT_EQ(term.displayText, display) << item;
        EXPECT_EQ(term.sortKey, key) << item;
    }
    std::wstring broken = L"Big\tsea";
    termCriteria::RemoveInternalLineBreaks(broken);
    EXPECT_EQ(broken, L"Big; sea");
    EXPECT_EQ(SubjectBibController::ParseFormatSymbolics(L"^t^p^x"), L"\t\r^x");

    controller.GatherTerms();
    EXPECT_THAT(terms(),
                ElementsAre(std::pair{std::wstring(L"mice"), 2}, std::pair{std::wstring(L"smith"), 3},
                            std::pair{std::wstring(L"zebra"), 1}));
    controller.ToggleSortTerms(1);
    EXPECT_EQ(terms().front().second, 1);
    controller.ToggleSortTerms(1);
    EXPECT_EQ(terms().front().second, 3);

    controller.chosenFields = {Field::Author};
    controller.GatherTerms();
    EXPECT_THAT(terms(), ElementsAre(std::pair{std::wstring(L"Li, B."), 4}));
}

TEST_F(SubjectBibliography, EachTermHeadsItsReferencesNumberedOnFromTermToTerm)
{
    controller.GatherTerms();
    controller.SelectTerms({1, 2});
    ASSERT_TRUE(controller.SetOutputStyle(L"Vancouver", false));
    controller.settings.recycleNumbering = false;
    QMSubjectBibliographyController window(controller, "Test.qmk", nullptr);
    window.finishGenerating();
    const QString text = window.textView().toPlainText();
    EXPECT_TRUE(text.startsWith("REFERENCE LIST:")) << text.toStdString();
    EXPECT_THAT(text.toStdString(), HasSubstr("smith\t(3)"));
    EXPECT_THAT(text.toStdString(), HasSubstr("zebra\t(1)\n\n4.\t"));
    const QTextCursor term = window.textView().document()->find("smith");
    EXPECT_EQ(term.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(window.textView().document()->find("(3)").charFormat().fontWeight(), QFont::Normal);
    // Every heading is laid out as the first, whatever paragraphs the references before it took.
    const QTextBlock second = window.textView().document()->find(QRegularExpression("^zebra")).block();
    ASSERT_TRUE(second.isValid());
    EXPECT_EQ(second.blockFormat().bottomMargin(), term.block().blockFormat().bottomMargin());
    EXPECT_EQ(second.blockFormat().leftMargin(), term.block().blockFormat().leftMargin());

    // A file of each kind holds the same.
    for (const auto& [type, name] : {std::pair{1, "out.txt"}, {0, "out.rtf"}, {2, "out.htm"}}) {
        ASSERT_TRUE(window.saveAs((folder / name).qstring(), type)) << name;
    }
    const std::string saved = ContentsOf(folder / "out.txt");
    EXPECT_THAT(saved, HasSubstr("smith\t(3)"));
    EXPECT_THAT(saved, HasSubstr("4.\t"));
    EXPECT_THAT(ContentsOf(folder / "out.htm"), HasSubstr("zebra"));
    {
        QPdfWriter pdf((folder / "out.pdf").qstring());
        ASSERT_TRUE(window.printTo(pdf));
    }
    QProcess reader;
    reader.start("pdftotext", {(folder / "out.pdf").qstring(), "-"});
    ASSERT_TRUE(reader.waitForFinished());
    const QString printed = QString::fromUtf8(reader.readAll());
    EXPECT_TRUE(printed.contains("REFERENCE LIST:")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("zebra")) << printed.toStdString();
    const CStyledString read = LibreOffice::Read(folder / "out.rtf");
    EXPECT_THAT(read.text(), HasSubstr(L"zebra\t(1)"));

    // Another style goes into the same file, and is what the references are written in.
    ASSERT_TRUE(controller.SetOutputStyle(L"Author-Date", false));
    window.regenerate();
    window.finishGenerating();
    EXPECT_THAT(window.textView().toPlainText().toStdString(), Not(HasSubstr("4.\t")));
}

TEST_F(SubjectBibliography, SettingsSurviveARestartAndCancelChangesNothing)
{
    {
        QMSubjBibSetupController setup(controller, nullptr);
        setup.check("SBC_TermCounts").setChecked(false);
        setup.reject();
    }
    EXPECT_TRUE(controller.settings.termCounts);
    EXPECT_FALSE(controller.settings.outputStyleModified);
    {
        QMSubjBibSetupController setup(controller, nullptr);
        setup.check("SBC_TermCounts").setChecked(false);
        setup.margin(0).setValue(1.5);
        setup.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    EXPECT_FALSE(controller.AllDefaultSettings());
    EXPECT_EQ(controller.settings.leftMargin, 2160);
    controller.Save();
    launch();
    SubjectBibController again;
    again.Load();
    EXPECT_EQ(again.settings, controller.settings);
    again.ResetDefaults();
    EXPECT_TRUE(again.AllDefaultSettings());
    EXPECT_TRUE(again.settings.othersSeparate) << "The gathering's choices stay";
}

TEST_F(SubjectBibliography, TheCommandChoosesFieldsThenTermsThenShowsThem)
{
    activate(library->window());
    QString shownTitle, shownText;
    QTimer::singleShot(0, [&] {
        auto* fields = qobject_cast<QMSubjectFieldsController*>(QApplication::activeModalWidget());
        ASSERT_NE(fields, nullptr);
        EXPECT_FALSE(fields->okButton().isEnabled());
        fields->table().findItems("Keywords", Qt::MatchExactly).front()->setSelected(true);
        fields->otherFieldsCheckbox().setChecked(true);
        QTimer::singleShot(0, [&] {
            auto* terms = qobject_cast<QMSelectTermsController*>(QApplication::activeModalWidget());
            ASSERT_NE(terms, nullptr);
            EXPECT_EQ(terms->table().model()->rowCount(), 3);
            terms->table().selectAll();
            EXPECT_EQ(terms->countText().text(), "3 terms chosen");
            QTimer::singleShot(0, [&] {
                auto* window =
                    qobject_cast<QMSubjectBibliographyController*>(QApplication::activeModalWidget());
                ASSERT_NE(window, nullptr);
                window->finishGenerating();
                shownTitle = window->windowTitle();
                shownText = window->textView().toPlainText();
                window->reject();
            });
            terms->okButton().click();
        });
        fields->okButton().click();
    });
    ASSERT_TRUE(run("tools.subjectBibliography"));
    EXPECT_EQ(shownTitle, "Subject Bibliography - Test.qmk");
    EXPECT_THAT(shownText.toStdString(), HasSubstr("zebra\t(1)"));
    EXPECT_TRUE(Common::CPrefBool("SBC_othersSeparate", false)) << "Settings are kept when the command ends";
}
