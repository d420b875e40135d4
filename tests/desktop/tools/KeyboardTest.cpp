#include "ToolsTest.h"

#include "desktop/editor/table/QMImageItemView.h"
#include "support/Mnemonics.h"
#include "support/online/TestServices.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using testing::IsEmpty;

// A library with two duplicates, and a reference whose update the test web services offer.
class Keyboard : public ApplicationTest {
protected:
    ILibraryWindow& open()
    {
        ILibraryWindow& library = launchWithLibrary();
        web.install();
        for (const wchar_t* title : {L"Cell death", L"Cell death."})
            ids.push_back(StoreXML(
                *library.getDatabase(), {},
                MakeRecord({{Field::Author, L"Li, Bo"}, {Field::Year, L"2001"}, {Field::Title, title}}),
                false));
        ids.push_back(StoreXML(*library.getDatabase(), {},
                               MakeRecord({{Field::Title, L"Updated article 1"},
                                           {Field::Doi, L"https://doi.org/10.1000/update.1"}},
                                          RefType::JournalArticle),
                               false));
        CBasePtr<OVServices::IRecordList> all;
        ThrowOnError(library.getDatabase()->GetAllRecords(all));
        library.displayRecordList(all, nullptr);
        activate(library.window());
        return library;
    }

    // The texts of the buttons of the dialog's row that are on, from the left, and as Tab goes from the
    // first.
    static std::vector<std::string> leftToRight(const QDialog& dialog)
    {
        std::vector<QAbstractButton*> buttons;
        for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons()) {
            if (button->isVisible() && button->isEnabled())
                buttons.push_back(button);
        }
        std::ranges::sort(buttons, {}, &QWidget::x);
        std::vector<std::string> texts;
        for (const QAbstractButton* button : buttons)
            texts.push_back(button->text().toStdString());
        return texts;
    }
    static std::vector<std::string> tabOrderOfButtons(const QDialog& dialog)
    {
        const std::vector<std::string> expected = leftToRight(dialog);
        std::vector<std::string> texts;
        for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons()) {
            if (button->text().toStdString() == expected.front())
                button->setFocus(Qt::TabFocusReason);
        }
        for (std::size_t press = 0; press < expected.size(); ++press) {
            const auto* focus = qobject_cast<const QAbstractButton*>(QApplication::focusWidget());
            texts.push_back(focus ? focus->text().toStdString() : "");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return texts;
    }

    TestWebServices web;
    std::vector<RecordId> ids;
};

} // namespace

// Tab reaches every control of each page, and goes along the row of buttons from the left; no two controls
// share a key, and Escape cancels.
TEST_F(Keyboard, TheToolsDialogsAreWorkedByTheKeyboardAlone)
{
    ILibraryWindow& library = open();
    for (const char* command : {"references.findDuplicates", "tools.changeAndMoveFields", "edit.changeText",
                                "references.findUpdates"}) {
        if (std::string_view(command) == "references.findUpdates")
            library.displayRecordList(ListOfIds({ids[2]}), ListOfIds({ids[2]}));
        bool cancelled = false;
        OnNextDialog([&](QDialog& dialog) {
            auto* tabs = dialog.findChild<QTabWidget*>();
            for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
                if (tabs)
                    tabs->setCurrentIndex(page);
                EXPECT_THAT(KeyboardFaults(dialog), IsEmpty()) << command << " " << page;
            }
            EXPECT_EQ(tabOrderOfButtons(dialog), leftToRight(dialog)) << command;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            cancelled = !dialog.isVisible();
            if (!cancelled)
                dialog.reject();
        });
        ASSERT_TRUE(run(command, library.window()));
        EXPECT_TRUE(cancelled) << command;
    }
}

// Return in a field of the online reference, which can't be edited, saves nothing and cancels nothing: Save
// Updates is the default, and presses only once there is something to save.
TEST_F(Keyboard, ReturnInTheReviewOfAnUpdateIsSaveUpdates)
{
    ILibraryWindow& library = open();
    library.displayRecordList(ListOfIds({ids[2]}), ListOfIds({ids[2]}));
    OnNextDialog([&](QDialog& dialog) {
        auto* save = dialog.findChild<QPushButton*>("save");
        EXPECT_TRUE(save->isDefault());
        auto* online = dialog.findChild<QWidget*>("leftTable")->findChild<QTextEdit*>();
        online->setFocus();
        QTest::keyClick(online, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        dialog.findChild<QPushButton*>("mergeEmpty")->click();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    ASSERT_TRUE(run("references.findUpdates", library.window()));
    EXPECT_EQ(TextOf(ids[2], Field::Volume), "1");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"All selected references are up to date.")));
}

// Return on a field that doesn't take it, as the figure, passes over the pair, where it kept the left
// reference and trashed the other.
TEST_F(Keyboard, ReturnInFindDuplicatesTrashesNothing)
{
    ILibraryWindow& library = open();
    OnNextDialog([&](QDialog& dialog) {
        auto& figure = *dialog.findChild<QWidget*>("leftTable")->findChild<QMImageItemView*>();
        figure.setFocus();
        QTest::keyClick(&figure, Qt::Key_Return);
        if (dialog.isVisible())
            dialog.reject();
    });
    ASSERT_TRUE(run("references.findDuplicates", library.window()));
    EXPECT_EQ(library.getDatabase()->GetRecordCount(), 3);
}
