#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/tools/fields/StyledTextEntry.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "support/NextDialog.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "support/online/TestServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

constexpr int kUnique = 950;
constexpr int kCopies = 50;
constexpr int kOnline = 3; // Those whose DOI the loopback PubMed knows.

std::string risOf(int n)
{
    std::string ris = "TY  - JOUR\nAU  - Author" + std::to_string(n) + ", Ann\nPY  - " +
                      std::to_string(1990 + n % 30) + "\nTI  - Study of cells number " + std::to_string(n) +
                      "\nKW  - cells\n";
    if (n <= kOnline)
        ris += "DO  - 10.1000/update." + std::to_string(n) + "\n";
    return ris + "ER  - \n\n";
}

// Someone with a library of a thousand references, some of them twice: they merge the duplicates, rename a
// word throughout the titles and fill in what PubMed knows of three articles.
class RecordToolsJourney : public ApplicationTest {
protected:
    static ILibraryWindow& library() { return *documents().frontDocument(); }

    // Runs a command, answering each dialog that it opens with `act` until that answers false.
    static void inDialogs(std::string_view commandId, const std::function<bool(QDialog&)>& act)
    {
        bool answering = true;
        const OnEachDialog<QDialog> dialogs([&](QDialog& dialog) {
            if (answering)
                answering = act(dialog);
        });
        ASSERT_TRUE(run(commandId, library().window()));
        settle();
    }

    static std::vector<QMRecord> records()
    {
        CBasePtr<OVServices::IRecordList> all;
        EXPECT_EQ(library().getDatabase()->GetAllRecords(all), Status::Ok);
        std::vector<QMRecord> found;
        for (const RecordId& id : all->GetRecordIDs())
            found.push_back(RecordOf(id));
        return found;
    }

    TestWebServices web;
};

} // namespace

TEST_F(RecordToolsJourney, DuplicatesMergedTextChangedAndReferencesUpdated)
{
    launchWithLibrary();
    web.install();
    std::string ris;
    for (int n = 1; n <= kUnique; ++n)
        ris += risOf(n);
    for (int n = 1; n <= kCopies; ++n)
        ris += risOf(n * 7);
    filePanels.answer(folder.write("library.ris", ris), 0, [](const FilePanel& panel) {
        panel.accessory->findChild<QComboBox*>("importOptions")->setCurrentText("RIS");
    });
    ASSERT_TRUE(run("file.import", library().window()));
    ASSERT_EQ(library().getDatabase()->GetRecordCount(), kUnique + kCopies);
    library().displayRecordList(nullptr, nullptr);
    ASSERT_TRUE(run("references.showAll", library().window()));

    int pairs = 0;
    inDialogs("references.findDuplicates", [&](QDialog& dialog) {
        ++pairs;
        dialog.findChild<QPushButton*>("keepLeft")->click();
        return true;
    });
    EXPECT_EQ(pairs, kCopies);
    EXPECT_EQ(library().getDatabase()->GetRecordCount(), kUnique);
    EXPECT_NE(library().providers().find<ILibraryGroups>()->currentGroup().kind, GroupKind::Duplicates);

    ASSERT_TRUE(run("references.showAll", library().window()));
    alerts.answer(L"OK");
    inDialogs("edit.changeText", [](QDialog& dialog) {
        auto& field = *dialog.findChild<QComboBox*>("field");
        field.setCurrentIndex(field.findText("Title"));
        emit field.activated(field.currentIndex());
        dialog.findChild<QLineEdit*>("find")->setText("cells");
        dialog.findChild<StyledTextEntry*>()->textView().setPlainText("tissues");
        dialog.findChild<QCheckBox*>("matchWords")->setChecked(true);
        dialog.findChild<QPushButton*>("change")->click();
        return false;
    });
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"was found in all 950 references"),
                                                L"950 changes made in 950 references."));

    std::vector<RecordId> online;
    CBasePtr<OVServices::IRecordList> all;
    ASSERT_EQ(library().getDatabase()->GetAllRecords(all), Status::Ok);
    for (const RecordId& id : all->GetRecordIDs()) {
        if (!TextOf(id, Field::Doi).empty())
            online.push_back(id);
    }
    ASSERT_EQ(online.size(), std::size_t(kOnline));
    const auto chosen = GetDatabaseService()->CreateRecordList(online);
    library().displayRecordList(chosen, chosen);
    // Each but the last asks whether to do the same for the rest.
    alerts.answer(L"Yes");
    alerts.answer(L"Yes");
    int reviewed = 0;
    inDialogs("references.findUpdates", [&](QDialog& dialog) {
        auto* mergeEmpty = dialog.findChild<QPushButton*>("mergeEmpty");
        if (!mergeEmpty)
            return true; // Not a review (a progress window never comes here): wait for one.
        ++reviewed;
        mergeEmpty->click();
        return reviewed < kOnline;
    });
    // PubMed's article for each DOI has another title, first author and year: each is another paper, which
    // is never merged unseen, whatever was chosen for the rest.
    EXPECT_EQ(reviewed, kOnline);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"all remaining references with updates"),
                                                HasSubstr(L"all remaining references with updates"),
                                                HasSubstr(L"All selected references are up to date.")));

    // Each reference is as imported, but for the word and what PubMed added.
    const std::vector<QMRecord> ended = records();
    ASSERT_EQ(ended.size(), std::size_t(kUnique));
    std::set<int> numbers;
    for (const QMRecord& record : ended) {
        const std::wstring& title = record.GetField(Field::Title).text();
        const int n = std::stoi(title.substr(title.rfind(L' ') + 1));
        numbers.insert(n);
        EXPECT_EQ(title, L"Study of tissues number " + std::to_wstring(n));
        EXPECT_EQ(record.GetField(Field::Author).text(), L"Author" + std::to_wstring(n) + L", Ann");
        EXPECT_EQ(record.GetField(Field::Year).text(), std::to_wstring(1990 + n % 30));
        EXPECT_EQ(record.GetField(Field::Keywords).text(), L"cells");
        EXPECT_EQ(record.GetField(Field::Volume).text(), n <= kOnline ? std::to_wstring(n) : L"");
    }
    EXPECT_EQ(numbers.size(), std::size_t(kUnique));
}
