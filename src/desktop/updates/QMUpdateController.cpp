/*
 * Shows one update entry as a modal dialog and returns the user's answer as the dialog's result
 * code. Ask builds a prompt for the entry, and showWindow fills it before it runs its event loop.
 * Filling starts a download of the notes that may end while the prompt is open or after it has
 * closed, so the prompt appears without waiting for them. Each button ends the dialog with its own
 * number, which the update check acts on.
 */
#include "desktop/updates/QMUpdateController.h"

#include "desktop/updates/CAppUpdate.h"
#include "foundation/failure/Alert.h"
#include "foundation/net/URLDownload.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/urls/QMURL.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The notes come from the update server, so they are only read: an image, a style sheet or any other
// resource that they name, of the web or of this computer, as file:///dev/zero, is never loaded.
class NotesDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // The base class would hand the request to the text browser that owns the document, which can
    // read local files; an empty QVariant ends it here.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

QMUpdateController::QMUpdateController(QWidget* parent)
    : QDialog(parent),
      m_messageText(new QLabel),
      m_contentView(new QTextBrowser),
      m_installButton(new QPushButton)
{
    m_messageText->setWordWrap(true);
    // The message can come from the feed, so markup in it is shown as typed rather than rendered.
    m_messageText->setTextFormat(Qt::PlainText);
    // The view is the document's parent and deletes it along with itself.
    m_contentView->setDocument(new NotesDocument(m_contentView));
    // With this off, a click only emits anchorClicked and the view never navigates by itself; the
    // handler below then passes on web addresses and ignores the rest, such as a file: link.
    m_contentView->setOpenLinks(false);
    m_contentView->setMinimumSize(fontMetrics().averageCharWidth() * 60, fontMetrics().lineSpacing() * 8);
    connect(m_contentView, &QTextBrowser::anchorClicked, this, [](const QUrl& address) {
        if (address.scheme() == "http" || address.scheme() == "https")
            QMURL::LaunchURL(address.toString().toStdWString());
    });

    auto* buttons = new QDialogButtonBox;
    QPushButton* skip =
        buttons->addButton(qLocalString("IDS_APPUPDATE_SKIP"), QDialogButtonBox::DestructiveRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(m_installButton, QDialogButtonBox::AcceptRole);
    connect(m_installButton, &QPushButton::clicked, this, &QMUpdateController::onClickInstall);
    connect(skip, &QPushButton::clicked, this, [this] { done(2); });
    // 0 is also what QDialog gives when the window is closed or Escape is pressed, so those count
    // as cancel.
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_messageText);
    layout->addWidget(m_contentView, 1);
    layout->addWidget(buttons);
    MakeDefaultButton(*m_installButton);
    // The notes of the release show at length where the screen has room.
    ResizeWithinScreen(*this, sizeHint() + QSize(0, fontMetrics().lineSpacing() * 12));
}

void QMUpdateController::setAppUpdateInfo(const CAppUpdateInfo& entry)
{
    m_appUpdateInfo = entry;
}

void QMUpdateController::setDownloadAndInstall(bool downloadAndInstall)
{
    m_bIsDownloadAndInstall = downloadAndInstall;
}

int QMUpdateController::showWindow()
{
    fill();
    return exec();
}

int QMUpdateController::Ask(const CAppUpdateInfo& entry, bool downloadAndInstall)
{
    // The prompt lives only for this call, so a download still running afterwards must not rely on
    // it.
    QMUpdateController prompt;
    prompt.setAppUpdateInfo(entry);
    prompt.setDownloadAndInstall(downloadAndInstall);
    return prompt.showWindow();
}

void QMUpdateController::fill()
{
    const CAppUpdateInfo& entry = m_appUpdateInfo;
    setWindowTitle(ToQString(entry.wszName));
    m_messageText->setText(entry.wszMessage.empty()
                               ? qLocalString("IDS_APPUPDATE_ASK_FOR_UPDATE", QUILLMARK_VERSION_MAJOR,
                                              QUILLMARK_VERSION_MINOR, QUILLMARK_VERSION_PATCH,
                                              QUILLMARK_BUILD_NUMBER, entry.wszUpdateTo)
                               : ToQString(entry.wszMessage));
    // A web page wins over a readme when the entry has both, and is shown as HTML; with neither,
    // the view stays empty.
    const bool asPage = !entry.wszWebPage.empty();
    const std::wstring& address = asPage ? entry.wszWebPage : entry.wszReadmeUrl;
    m_contentView->clear();
    if (!address.empty())
        QMURL::DownloadURLAsync(
            {.address = address,
             .acceptHTML = asPage,
             .maxBytes = CAppUpdate::kMaxNotesBytes,
             .totalTimeoutMs = CAppUpdate::kSmallDownloadMs},
            // The application, not the prompt, receives the end, so that notes which come after the prompt
            // has closed are still removed from the temporary folder.
            qApp, [prompt = QPointer(this), asPage, address](const QMURL::DownloadResult& result) {
                // Null once the prompt is destroyed. `address` is captured as a copy, since the
                // entry it came from goes with the prompt.
                if (prompt)
                    prompt->showDownloaded(result, asPage, address);
                // Removed only after showDownloaded has returned, because that reads the file.
                if (result)
                    QFile::remove(result.file.qstring());
            });
    m_installButton->setText(
        qLocalString(m_bIsDownloadAndInstall ? "IDS_APPUPDATE_INSTALL" : "IDS_APPUPDATE_LEARNMORE"));
    // An entry without an address has nothing to install or open, but can still be skipped or
    // cancelled.
    m_installButton->setEnabled(!entry.wszUrl.empty());
}

void QMUpdateController::showDownloaded(const QMURL::DownloadResult& result, bool asPage,
                                        const std::wstring& address)
{
    // An error page counts as a failure too, so its body is not shown as notes. With status 404
    // and no error text, the view names the address and says that the server answered 404;
    // otherwise it gives the error text.
    if (!result || result.isErrorPage()) {
        m_contentView->setPlainText(
            qLocalString("Unable to locate file %@.", address) + "\n\n" +
            (result.isErrorPage() && result.error.empty()
                 ? qLocalString("The server answered %d for %@.", result.status, address)
                 : ToQString(result.error)));
        return;
    }
    QFile in(result.file.qstring());
    // Read whole, which the download's limit of 256 << 10 = 262144 bytes keeps small. A file that
    // can't be opened leaves the view blank.
    const QString text = in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    if (asPage)
        m_contentView->setHtml(text);
    else
        m_contentView->setPlainText(text);
}

void QMUpdateController::onClickInstall()
{
    // Checked on the click, so a user without the right can still read the notes. This holds for
    // announcements too, as they share the button.
    if (Common::Preferences::bUserCanApplyUpdates) {
        done(1);
        return;
    }
    PresentAlert({.text = wLocalString("IDS_APPUPDATE_CANNOT_UPDATE") + L"\n\n" +
                          wLocalString("IDS_APPUPDATE_ASK_SITE_ADMIN"),
                  .parent = this});
    // The update check takes any code but 1 and 2 as cancel, so nothing is installed and the
    // version is not marked as skipped.
    done(3);
}
