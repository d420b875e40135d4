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
#include <QTextDocumentFragment>

namespace {

constexpr int kMargin = 10;

bool holdsTheSame(const QTextDocument& one, const QTextDocument& other)
{
    if (one.defaultFont() != other.defaultFont() || one.blockCount() != other.blockCount())
        return false;
    for (QTextBlock a = one.begin(), b = other.begin(); a.isValid(); a = a.next(), b = b.next()) {
        if (a.blockFormat() != b.blockFormat() || a.charFormat() != b.charFormat() || a.text() != b.text() ||
            a.textFormats() != b.textFormats())
            return false;
    }
    return true;
}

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
    // Made apart and put in at once, so that it is laid out once, where the view laid its whole text out
    // again for each run of a style, each link and each change of how its lines break. A text that is already
    // shown, as after the reference is marked read, stays as it is, scrolled and selected as it was.
    QTextDocument text;
    text.setDefaultFont(generalDisplayFont());
    const std::wstring notice = id ? format(text) : wLocalString("IDS_UPDATE_PREVIEW_ERRREFS");
    if (!notice.empty())
        writeNotice(text, notice);
    if (m_showsNotice == !notice.empty() && holdsTheSame(*document(), text))
        return;
    m_showsNotice = !notice.empty();
    replaceText(text);
    moveCursor(QTextCursor::Start);
    performSearchHighlight();
}

void QMPreviewView::replaceText(const QTextDocument& text)
{
    document()->clear();
    document()->setDefaultFont(text.defaultFont());
    // Before the text comes, which would be laid out again as its lines broke otherwise, and laid out at the
    // width that the scroll bar leaves: Qt lays a text out twice again as it shows the bar.
    setWordWrapMode(LineBreaksFor(text));
    const Qt::ScrollBarPolicy scrolling = verticalScrollBarPolicy();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.insertFragment(QTextDocumentFragment(&text));
    // A fragment gives an empty first paragraph none of its formats.
    cursor.movePosition(QTextCursor::Start);
    cursor.setBlockFormat(text.begin().blockFormat());
    cursor.setBlockCharFormat(text.begin().charFormat());
    cursor.endEditBlock();
    setVerticalScrollBarPolicy(scrolling);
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
    if (event->type() == QEvent::PaletteChange) {
        showRecord(m_record);
        performSearchHighlight(); // In the new colours, though the text may have kept its own.
    }
}

std::wstring QMPreviewView::format(QTextDocument& text) const
{
    try {
        const auto records = GetDatabaseService()->CreateRecordList({&m_record, 1});
        CPrintRecordListDataSource source(*records);
        DocumentStream stream(text);
        DoFileStream(source, stream);
    } catch (const StatusError& error) {
        FailureReporter::shared().clearError(static_cast<int>(error.status()));
        return error.status() == OVServices::Status::DatabaseDamaged
                   ? OVServices::StatusMessage(error.status())
                   : wLocalString("No bibliographic style is initialized.");
    }
    if (text.isEmpty())
        return wLocalString("Failed to format this reference");
    // In one edit, for which the cursors that make the links place themselves on no line.
    QTextCursor edit(&text);
    edit.beginEditBlock();
    QMURL::autoURLDetect(text);
    colorLinks(text);
    edit.endEditBlock();
    return {};
}

void QMPreviewView::writeNotice(QTextDocument& text, const std::wstring& notice) const
{
    text.clear();
    QTextCharFormat format;
    format.setForeground(palette().placeholderText());
    QTextCursor(&text).insertText(ToQString(notice), format);
}

void QMPreviewView::colorLinks(QTextDocument& text) const
{
    QTextCharFormat link;
    link.setForeground(palette().link());
    link.setFontUnderline(true);
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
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
