/*
 * Runs one installation behind a dialog. The button starts a chain of checks, each handed the next
 * step as a function, and the last step starts a worker thread that runs SuiteInstaller. The
 * worker touches no widget: its status texts and its outcome are posted to the window's thread.
 * The threads share m_cancelled, which the window sets and the worker reads. A joinable m_worker
 * is the sign that work is under way, so finishedInstallingApp() joins it before anything else.
 */
#include "desktop/customizer/QuillmarkInstaller.h"

#include "desktop/customizer/HostDiscovery.h"
#include "desktop/customizer/InstallRoots.h"
#include "desktop/customizer/SuiteInstaller.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"
#include "platform/Workspace.h"
#include "platform/events/EventEndpoint.h"
#include "widgets/forms/DefaultButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace Customizer {

namespace {

// Both the window's minimum width and the width that the path is shortened for, so the two must
// stay the same value.
constexpr int kLeastWidth = 480;

QString product()
{
    return QString::fromWCharArray(kProductName);
}

// The path for a wrapped text of lines of that width: a line breaks only after a slash or a space, so a part
// of the path between them that is wider than a line is shortened in its middle, with room for the
// punctuation after it.
QString fitted(const QString& path, const QFontMetrics& metrics, int line)
{
    static const QRegularExpression breaks("[/ ]");
    // With a line of 460 pixels and an average character of 7, a part may take 446.
    const int width = line - 2 * metrics.averageCharWidth();
    QString shown;
    // Each round takes one part with the break that ends it: "/opt/my apps" gives "/", "opt/", "my
    // " and "apps". The last part has no break after it and runs to the end; an empty path gives
    // an empty text.
    for (qsizetype from = 0; from < path.size();) {
        const qsizetype at = path.indexOf(breaks, from);
        const qsizetype end = at < 0 ? path.size() : at + 1;
        shown += metrics.elidedText(path.mid(from, end - from), Qt::ElideMiddle, width);
        from = end;
    }
    return shown;
}

} // namespace

QuillmarkInstaller::QuillmarkInstaller(std::filesystem::path archive, QWidget* parent)
    : QDialog(parent),
      m_archive(std::move(archive)),
      m_destFolder(InstalledSuite()),
      m_status(new QLabel),
      m_progress(new QProgressBar),
      m_button(new QPushButton(qLocalString("Install")))
{
    setWindowTitle(qLocalString("Install %@", product()));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    // A range of 0 to 0 makes the bar a busy indicator, as the worker reports texts and no
    // amounts.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button);
    // The widgets were made without a parent; this layout, set on the dialog, gives them one, and
    // so an owner.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(kLeastWidth);
    const QString folder = QString::fromStdString(m_destFolder.parent_path().string());
    const QMargins margins = layout->contentsMargins();
    const QString shown =
        fitted(folder, m_status->fontMetrics(), kLeastWidth - margins.left() - margins.right());
    m_status->setText(qLocalString("Click Install to put %@ in %@.", product(), shown));
    // The whole path is offered as a tooltip only where the label had to shorten it.
    if (shown != folder)
        m_status->setToolTip(folder);
    MakeDefaultButton(*m_button);
    // The one button does both jobs. During the checks the worker isn't joinable yet, so only a
    // started installation is cancelled by it.
    connect(m_button, &QPushButton::clicked, this,
            [this] { m_worker.joinable() ? onClickCancelButton() : onClickInstallButton(); });
}

// m_worker is declared last and so destroyed first: its destructor joins the thread while m_files
// and m_cancelled, which the thread uses, still exist.
QuillmarkInstaller::~QuillmarkInstaller() = default;

std::filesystem::path QuillmarkInstaller::defaultArchive()
{
    return Platform::Folders::resources().toStdString() + "/Quillmark.zip";
}

bool QuillmarkInstaller::isQuillmarkOrWordRunning()
{
    return HostDiscovery::isAppWithBundleIDRunning(Platform::kDesktopProgram) ||
           HostDiscovery::isAppWithBundleIDRunning(Platform::kWordProcessorProgram);
}

void QuillmarkInstaller::onClickInstallButton()
{
    checkForRunningApps([this] { checkForInstalledApp([this] { installQuillmark(); }); });
}

// Calls `then` at once when neither program runs. Otherwise it asks and checks again from the
// event loop, for as long as one of them is open and the user answers OK.
void QuillmarkInstaller::checkForRunningApps(std::function<void()> then)
{
    if (!isQuillmarkOrWordRunning())
        return then();
    const Alert alert{
        .kind = Alert::Kind::Critical,
        .text = wLocalString("Quillmark and Microsoft Word cannot be open during %@ installation.",
                             kProductName) +
                L"\n\n" +
                wLocalString(
                    "Please quit Quillmark and Microsoft Word and click the OK button to continue, or click "
                    "the Quit Installer button to quit this installer."),
        .buttons = {wLocalString("OK"), wLocalString("Quit Installer")},
        .parent = this};
    // Buttons count from 0, so 1 is Quit Installer. Leaving here isn't a failure, and the result
    // is 0.
    if (PresentAlert(alert).button == 1)
        return done(0);
    // Once the alert has gone, the check is made again.
    QTimer::singleShot(0, this, [this, then = std::move(then)] { checkForRunningApps(then); });
}

void QuillmarkInstaller::checkForInstalledApp(std::function<void()> then)
{
    // Asked nothing about a copy that an archive which can't be read won't replace.
    if (const QString failure = SuiteInstaller::archiveFailure(m_archive); !failure.isEmpty())
        return refuse(failure);
    // With an error code the test doesn't throw; a folder that can't be examined counts as not
    // there, and no question is asked.
    std::error_code ignored;
    if (!std::filesystem::is_directory(m_destFolder, ignored))
        return then();
    const QString installed = SuiteInstaller::installedVersion(m_destFolder);
    // The archive's own, which an archive given on the command line needn't share with this program.
    QString bundled = SuiteInstaller::archivedVersion(m_archive);
    if (bundled.isEmpty())
        bundled = QString::fromLatin1(kBundledVersion);
    const std::wstring explanation =
        installed.isEmpty()
            ? wLocalString("This cannot be undone.")
            : wLocalString(
                  "You are about to install %@ version %@, but version %@ is already installed.  This "
                  "cannot be undone.",
                  kProductName, bundled, installed);
    const Alert alert{.kind = Alert::Kind::Warning,
                      .text = wLocalString("Would you like to overwrite the %@ at %@?", kProductName,
                                           m_destFolder.string()) +
                              L"\n\n" + explanation,
                      .buttons = {wLocalString("No"), wLocalString("Yes")},
                      .parent = this};
    // No is button 0 and Yes is 1. Anything but Yes ends the dialog with 0 before a file is
    // touched.
    if (PresentAlert(alert).button != 1)
        return done(0);
    then();
}

void QuillmarkInstaller::installQuillmark()
{
    m_button->setText(qLocalString("Cancel"));
    m_progress->show();
    // SuiteInstaller lives on the worker's own stack, so nothing of it may be used once this
    // function has returned.
    m_worker = std::jthread([this] {
        SuiteInstaller installer(m_files, m_archive, m_destFolder);
        const auto status = [this](const QString& text) {
            QMetaObject::invokeMethod(this, [this, text] {
                // Looked at when the text arrives, not when it is sent: a status posted just
                // before Cancel would otherwise overwrite "Canceling…".
                if (!m_cancelled)
                    m_status->setText(text);
            });
        };
        const auto outcome = installer.run(status, m_cancelled);
        // The failure text is copied into the posted call, since the installer is gone by the time
        // the window's thread runs it.
        QMetaObject::invokeMethod(this, [this, outcome, failure = installer.failure()] {
            finishedInstallingApp(static_cast<int>(outcome), failure);
        });
    });
}

void QuillmarkInstaller::finishedInstallingApp(int outcome, const QString& failure)
{
    // Posting this call was the worker's last act, so the wait is short. Afterwards m_worker is no
    // longer joinable, and closing the window ends it instead of cancelling.
    m_worker.join();
    m_progress->hide();
    if (outcome == static_cast<int>(SuiteInstaller::Outcome::Failed))
        return refuse(failure);
    // A Cancel that came once the copy was in place leaves it there, not started.
    if (outcome == static_cast<int>(SuiteInstaller::Outcome::Installed) && !m_cancelled) {
        m_status->setText(qLocalString("Launching %@ for the first time…", product()));
        // The dialog ends right after the start is asked for, so the callback keeps its own copy
        // of the name and gives its error no parent window.
        const QString program = QString::fromStdString(SuiteInstaller::program(m_destFolder).string());
        Platform::Workspace::start(
            program, {}, [program] { PresentError(wLocalString("%@ could not be started.", program)); });
    }
    // A cancelled installation gives 1, even when the copy was already in place; a No in the
    // earlier questions gives 0.
    done(m_cancelled ? 1 : 0);
}

void QuillmarkInstaller::refuse(const QString& failure)
{
    PresentError(qLocalString("%@ could not be installed.", product()).toStdWString() + L"\n\n" +
                     failure.toStdWString(),
                 this);
    done(1);
}

void QuillmarkInstaller::reject()
{
    // While the worker runs the dialog stays open, and finishedInstallingApp() ends it once the
    // worker has stopped.
    if (m_worker.joinable())
        return onClickCancelButton();
    done(0);
}

void QuillmarkInstaller::onClickCancelButton()
{
    // Only asks the worker to stop. It reads the flag between its steps, so the step in hand still
    // runs to its end.
    m_cancelled = true;
    m_status->setText(qLocalString("Canceling…"));
    m_button->setEnabled(false);
}

} // namespace Customizer
