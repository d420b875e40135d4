#include "support/AlertScript.h"
#include "support/FilePanelScript.h"
#include "support/TemporaryFolder.h"
#include "widgets/files/FileDialog.h"

namespace {

const FilePanel kSave{.kind = FilePanel::Kind::Save, .types = {{L"Library", {L"qmk"}}, {L"Text", {L"txt"}}}};

TEST(FilePanel, GivesASavedFileTheExtensionOfItsType)
{
    const TemporaryFolder folder;
    FilePanelScript panels;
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
    EXPECT_FALSE(PresentFilePanel(kSave));
    EXPECT_EQ(panels.takePanels().size(), 2u);

    panels.answer(folder / "a");
    alerts.answer(L"Replace");
    EXPECT_TRUE(PresentFilePanel(kSave));
}

TEST(FilePanel, DialogChoosesAPackageLikeAFileAndGivesTheAccessoryBack)
{
    const TemporaryFolder folder;
    folder.write("a.qmkp/a.qmk", "");
    QCheckBox accessory;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        EXPECT_TRUE(accessory.isVisible());
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("a.qmkp");
        static_cast<QDialog*>(dialog)->accept();
    });
    const auto answer = RunFileDialog(
        {.folder = folder.path(), .types = {{L"Libraries", {L"qmkp"}}}, .accessory = &accessory});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer.path().utf8(), (folder / "a.qmkp").utf8());
    EXPECT_FALSE(accessory.parent());
}

} // namespace
