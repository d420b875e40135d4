#include "desktop/library/preview/QMPreviewView.h"

#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/RecordListOutput.h"
#include "services/IDatabaseService.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/highlighting/SearchTermHighlights.h"
#include "widgets/prefs/AppearancePreferences.h"
#include "widgets/styledtext/BreakOverlongWords.h"
#include "widgets/styledtext/DocumentStream.h"
#include "widgets/urls/QMURL.h"

#include <QContextMenuEvent>
#include <QTextBlock>

namespace {

constexpr int kMargin = 10;

} // namespace

QMPreviewView::QMPreviewView()
{
    setAccessibleName(qLocalString("Preview"));
    QMHelpContext::setSecretIdentity(this, "Preview");
    setFrameShape(NoFrame);
    setOpenLinks(false);
    // A caret shows where the keyboard is, and Shift with the arrows selects what Copy copies.
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    document()->setDocumentMargin(kMargin);
    BreakOverlongWords(*this);
    // Of the Edit menu it offers only Copy: Select All chooses the references, as it does from the other
    // panes that are no text field.
    CommandTarget::of(this).handle(
        kEditSelectAll, [this] { CommandRouter::shared().run(kEditSelectAll.id, parentWidget()); },
        [this](CommandState& state) {
            state = CommandRouter::shared().state(kEditSelectAll.id, parentWidget());
        });
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& address) {
        QMURL::LaunchURL(address.toString(QUrl::FullyEncoded).toStdWString());
    });
}

void QMPreviewView::showRecord(const RecordId& id)
{
    m_record = id;
    m_showsNotice = false;
    document()->clear();
    document()->setDefaultFont(generalDisplayFont());
    if (id)
        format();
    else
        showNotice(wLocalString("IDS_UPDATE_PREVIEW_ERRREFS"));
    moveCursor(QTextCursor::Start);
    performSearchHighlight();
}

void QMPreviewView::enableSearchHighlight(const QStringList& terms)
{
    m_searchTerms = terms;
    performSearchHighlight();
}

void QMPreviewView::contextMenuEvent(QContextMenuEvent* event)
{
    ShowContextMenu(this, {kEditCopy}, event->globalPos());
}

void QMPreviewView::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showRecord(m_record);
}

void QMPreviewView::format()
{
    try {
        const auto records = GetDatabaseService()->CreateRecordList({&m_record, 1});
        CPrintRecordListDataSource source(*records);
        DocumentStream stream(*document());
        DoFileStream(source, stream);
    } catch (const StatusError& error) {
        FailureReporter::shared().clearError(static_cast<int>(error.status()));
        showNotice(error.status() == OVServices::Status::DatabaseDamaged
                       ? OVServices::StatusMessage(error.status())
                       : wLocalString("No bibliographic style is initialized."));
        return;
    }
    if (document()->isEmpty()) {
        showNotice(wLocalString("Failed to format this reference"));
        return;
    }
    QMURL::autoURLDetect(*document());
    colorLinks();
}

void QMPreviewView::showNotice(const std::wstring& text)
{
    m_showsNotice = true;
    document()->clear();
    QTextCharFormat format;
    format.setForeground(palette().placeholderText());
    QTextCursor(document()).insertText(ToQString(text), format);
}

void QMPreviewView::colorLinks()
{
    QTextCharFormat link;
    link.setForeground(palette().link());
    link.setFontUnderline(true);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.textFormats()) {
            if (!range.format.isAnchor())
                continue;
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + range.start);
            cursor.setPosition(cursor.position() + range.length, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(link);
        }
    }
}

void QMPreviewView::performSearchHighlight()
{
    highlightSearchTerms(*this, m_showsNotice ? QStringList() : m_searchTerms);
}
