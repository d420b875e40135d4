#pragma once

#include "desktop/customizer/FileToolbox.h"

#include <QDialog>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Customizer {

// The installer's window: a status line, a progress bar and one button, Install and then Cancel. It puts the
// suite from its archive into the applications folder and starts it there. Its result is 0 when it ends
// without a failure.
class QuillmarkInstaller : public QDialog {
    Q_OBJECT
public:
    explicit QuillmarkInstaller(std::filesystem::path archive, QWidget* parent = nullptr);
    ~QuillmarkInstaller() override;

    static std::filesystem::path defaultArchive();

    void onClickInstallButton();
    void onClickCancelButton();
    bool cancelled() const { return m_cancelled; }

protected:
    // Closing the window while it works cancels the work.
    void reject() override;

private:
    static bool isQuillmarkOrWordRunning();
    void checkForRunningApps(std::function<void()> then);
    void checkForInstalledApp(std::function<void()> then);
    void installQuillmark();
    void finishedInstallingApp(int outcome, const QString& failure);
    // Tells why nothing was installed, and ends.
    void refuse(const QString& failure);

    std::filesystem::path m_archive;
    std::filesystem::path m_destFolder;
    FileToolbox m_files;
    QLabel* m_status;
    QProgressBar* m_progress;
    QPushButton* m_button;
    std::atomic<bool> m_cancelled = false;
    std::jthread m_worker;
};

} // namespace Customizer
