/*
 * Tests choosing files at two levels. PresentFilePanel gets its answers in advance from a
 * FilePanelScript, which also records the panels asked for, while RunFileDialog opens a Qt dialog
 * that a callback set with OnNextDialog works from inside. That callback has to be set before the
 * call and has to end in accept or reject, since the call returns only when the dialog closes. The
 * callbacks find the dialog's parts by Qt's own object names, such as fileNameEdit.
 */
#include "platform/Folders.h"
#include "support/AlertScript.h"
#include "support/FilePanelScript.h"
#include "support/NextDialog.h"
#include "support/TemporaryFolder.h"
#include "widgets/files/FileDialog.h"
#include "widgets/frames/WindowFrame.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

// The first type decides the extension that a saved name gets; the second is there to show that
// its extension is not kept.
const FilePanel kSave{.kind = FilePanel::Kind::Save, .types = {{L"Library", {L"qmk"}}, {L"Text", {L"txt"}}}};

TEST(FilePanel, GivesASavedFileTheExtensionOfItsType)
{
    const TemporaryFolder folder;
    FilePanelScript panels;
    // The first type's own extension stays in either case (a.QMK), that of the other type is
    // replaced (a.txt becomes a.qmk), and a dot that starts no known extension is part of the
    // name, so vol. 2 becomes vol. 2.qmk.
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a.qmk"}, {"a.QMK", "a.QMK"}, {"a.txt", "a.qmk"}, {"vol. 2", "vol. 2.qmk"}};
    for (const auto& [typed, saved] : cases) {
        panels.answer(folder / typed);
        EXPECT_EQ(PresentFilePanel(kSave).path().utf8(), (folder / saved).utf8());
    }
}

TEST(FilePanel, AsksBeforeReplacingTheFileThatTheWholeNameLeadsTo)
{
    const TemporaryFolder folder;
    folder.write("a.qmk", "");
    FilePanelScript panels;
    AlertScript alerts;
    panels.answer(folder / "a");
    // The name typed is a, but a.qmk is what would be replaced. Without a Replace the panel comes
    // back, and with no second answer in the script it chooses nothing, hence two panels and no
    // path.
    EXPECT_FALSE(PresentFilePanel(kSave));
    EXPECT_EQ(panels.takePanels().size(), 2u);

    panels.answer(folder / "a");
    alerts.answer(L"Replace");
    EXPECT_TRUE(PresentFilePanel(kSave));
}

TEST(FilePanel, EachPurposeOpensWhereItsLastPanelChose)
{
    const TemporaryFolder folder;
    for (const char* name : {"given", "imports", "exports", "filters", "gone"})
        folder.write(std::string(name) + "/a", "");
    FilePanelScript panels;
    // Presents the panel, choosing a file if one is given, and returns the folder it was asked to
    // open in.
    const auto openedIn = [&](FilePanel panel, const char* choice = nullptr) {
        if (choice)
            panels.answer(folder / choice);
        PresentFilePanel(std::move(panel));
        return panels.takePanels().at(0).folder.utf8();
    };
    const FilePanel import{.purpose = "Import"}, exporting{.purpose = "Export", .folder = folder / "given"},
        filter{.kind = FilePanel::Kind::Save, .folder = folder / "given"}, other{};

    openedIn(import, "imports/a.ris");
    openedIn(exporting, "exports/a.txt");
    openedIn(filter, "filters/a.qmf");
    openedIn(other, "gone/a");
    std::filesystem::remove_all((folder / "gone").native());

    // A purpose with a remembered folder goes there even when the panel names another (exports,
    // not given); without a purpose the panel's own folder wins (given, not filters). The last
    // panel names no folder and the one it chose before no longer exists, so it falls back to the
    // documents folder.
    const std::pair<const FilePanel&, std::string> cases[] = {
        {import, (folder / "imports").utf8()},
        {exporting, (folder / "exports").utf8()},
        {filter, (folder / "given").utf8()},
        {other, CPath(Platform::Folders::documents()).utf8()}};
    for (const auto& [panel, expected] : cases)
        EXPECT_EQ(openedIn(panel), expected) << panel.purpose;
}

TEST(FilePanel, DialogChoosesAPackageLikeAFileAndGivesTheAccessoryBack)
{
    const TemporaryFolder folder;
    // The package is a folder on disk, yet the dialog has to give it back as the choice rather
    // than step into it.
    folder.write("a.qmkp/a.qmk", "");
    QCheckBox accessory;
    OnNextDialog([&](QDialog& dialog) {
        EXPECT_TRUE(accessory.isVisible());
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("a.qmkp");
        dialog.accept();
    });
    const auto answer = RunFileDialog(
        {.folder = folder.path(), .types = {{L"Libraries", {L"qmkp"}}}, .accessory = &accessory});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer.path().utf8(), (folder / "a.qmkp").utf8());
    // The check box lives on the stack: had the dialog kept it as a child, it would have been
    // deleted with the dialog.
    EXPECT_FALSE(accessory.parent());
}

TEST(FilePanel, ADialogThatChoosesFoldersKeepsItsButtonsNameForThem)
{
    const TemporaryFolder folder;
    folder.write("papers/a.pdf", "");
    OnNextDialog([&](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        QPushButton* button =
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
        // As it shows: Qt names it again as the folder's entries come in.
        const auto shownName = [&] {
            QApplication::processEvents();
            button->grab();
            return button->text();
        };
        name->setText("papers");
        EXPECT_EQ(shownName(), "Import");
        dialog.accept();
    });
    const auto answer = RunFileDialog(
        {.kind = FilePanel::Kind::OpenFileOrFolder, .button = L"Import", .folder = folder.path()});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer.path().utf8(), (folder / "papers").utf8());
}

TEST(FilePanel, DialogLinesTheAccessorysControlsUpWithTheFileName)
{
    QWidget form;
    auto* rows = new QFormLayout(&form);
    rows->setContentsMargins({});
    auto* choice = new QComboBox;
    // A long label, so that the columns line up only if the dialog makes room for it beside its
    // own.
    rows->addRow("Te&xt translation of a long label:", choice);
    rows->addRow(QString(), new QCheckBox("Only the selected"));
    QCheckBox box("Copy into the library's folder");
    for (QWidget* accessory : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&box)}) {
        OnNextDialog([&](QDialog& dialog) {
            dialog.resize(800, 600);
            QApplication::processEvents();
            const QWidget& name = *dialog.findChild<QLineEdit*>("fileNameEdit");
            const QWidget& label = *dialog.findChild<QLabel*>("fileNameLabel");
            const QWidget& control = accessory == &box ? *accessory : *static_cast<QWidget*>(choice);
            const auto left = [](const QWidget& widget) { return widget.mapToGlobal(QPoint()).x(); };
            EXPECT_EQ(left(control), left(name));
            EXPECT_EQ(left(control) + control.width(), left(name) + name.width());
            if (accessory == &form) {
                const QWidget& itsLabel = *rows->labelForField(choice);
                EXPECT_EQ(left(itsLabel), left(label));
                EXPECT_GE(itsLabel.width(), itsLabel.sizeHint().width());
            }
            dialog.reject();
        });
        RunFileDialog({.accessory = accessory});
    }
}

// SQLite's log and its index beside an open library are no file to choose, whatever the panel is for.
TEST(FilePanel, DialogLeavesOutALibrarysOwnFiles)
{
    const TemporaryFolder folder;
    // An ending such as -wal counts only after a library's name, in any case: a.QMK-journal is
    // left out, while b.ris-wal and notes-wal.txt stay. c.qmkp is a folder and shows as one entry.
    for (const char* name : {"a.qmk", "a.qmk-wal", "a.qmk-shm", "a.QMK-journal", "b.ris", "notes-wal.txt",
                             "b.ris-wal", "c.qmkp/c.qmk"})
        folder.write(name, "");
    const std::vector<std::string> shown = {"a.qmk", "b.ris", "b.ris-wal", "c.qmkp", "notes-wal.txt"};
    for (const FilePanel::Kind kind :
         {FilePanel::Kind::Open, FilePanel::Kind::OpenFileOrFolder, FilePanel::Kind::Save}) {
        std::vector<std::string> listed;
        OnNextDialog([&](QDialog& dialog) {
            const QListView& files = *dialog.findChild<QListView*>("listView");
            const auto rows = [&] { return files.model()->rowCount(files.rootIndex()); };
            // The model reads the folder in the background, so the rows are not there at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return rows() >= static_cast<int>(shown.size()); }));
            QTest::qWait(100); // for any rows that would come in after
            for (int row = 0; row < rows(); ++row)
                listed.push_back(
                    files.model()->index(row, 0, files.rootIndex()).data().toString().toStdString());
            dialog.reject();
        });
        RunFileDialog({.kind = kind, .folder = folder.path()});
        std::ranges::sort(listed);
        EXPECT_EQ(listed, shown) << static_cast<int>(kind);
    }
}

// Qt's panel grows with the font's dots to the inch as it shows: whatever its size then, it shows within the
// screen, its frame too.
TEST(FilePanel, DialogShowsWithinTheScreen)
{
    OnNextDialog([](QDialog& dialog) {
        // Already visible when the callback runs, the dialog is hidden, made 400 by 300 larger
        // than the room it has, and shown again, so that showing it has to bring the size down.
        dialog.hide();
        dialog.resize(RoomOnScreen(dialog).size() + QSize(400, 300));
        dialog.show();
        QApplication::processEvents();
        const QRect room = RoomOnScreen(dialog);
        EXPECT_LE(dialog.width(), room.width());
        EXPECT_LE(dialog.height(), room.height());
        EXPECT_TRUE(room.contains(dialog.geometry()));
        EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
        dialog.reject();
    });
    RunFileDialog(kSave);
}

} // namespace
