/*
 * Lays out the pane and switches between its states: a message page, with or without a password
 * field, or a splitter with the navigation column beside the pages. A choice in the navigation
 * menu runs setNavigation, which swaps the column and its width limits, then openNavigation, which
 * brings back a column that was dragged shut. keepNavigationWidth holds the column to its limits
 * after a drag or a switch, and gives the pages the difference.
 */
#include "desktop/pdf/pane/PdfPaneView.h"

#include "desktop/pdf/view/PdfView.h"
#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"
#include "widgets/forms/WrappingRow.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An outline needs room for its titles.
constexpr int kLeastOutlineWidth = 150;

} // namespace

PdfPaneView::PdfPaneView(QWidget* parent)
    : QWidget(parent),
      m_toolbar(new QToolBar),
      m_notesToolbar(new QWidget),
      m_notesRow(new WrappingRow(m_notesToolbar)),
      m_stack(new QStackedWidget),
      m_messagePage(new QWidget),
      m_messageView(new QLabel),
      m_passwordRow(new QWidget),
      m_password(new QLineEdit),
      m_splitter(new QSplitter(Qt::Horizontal)),
      m_navPopup(new QToolButton),
      m_tabNavView(new QStackedWidget),
      m_thumbnails(new PdfThumbnailView),
      m_outline(new PdfOutlineView),
      m_notesList(new PdfNotesList),
      m_pdfView(new PdfView)
{
    const int side = IconSideBeside(m_toolbar->fontMetrics());
    m_toolbar->setIconSize(QSize(side, side));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_notesRow->setContentsMargins(4, 0, 4, 2);
    m_notesRow->setSpacing(1);

    m_messageView->setWordWrap(true);
    m_messageView->setAlignment(Qt::AlignCenter);
    m_messageView->setMargin(24);
    m_messageView->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_messageView->setForegroundRole(QPalette::PlaceholderText);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(qLocalString("Password"));
    m_password->setMinimumWidth(m_password->fontMetrics().averageCharWidth() * 24);
    auto* open = new QPushButton(qLocalString("Open"));
    const auto enter = [this] {
        // An empty password is not sent, whether by Enter or by the button.
        if (!m_password->text().isEmpty())
            emit passwordEntered(m_password->text());
    };
    connect(m_password, &QLineEdit::returnPressed, this, enter);
    connect(open, &QPushButton::clicked, this, enter);
    auto* row = new QHBoxLayout(m_passwordRow);
    row->setContentsMargins({});
    row->addStretch();
    row->addWidget(m_password);
    row->addWidget(open);
    row->addStretch();
    // Hidden until askForPassword(true), so a plain message shows no field.
    m_passwordRow->hide();
    auto* message = new QVBoxLayout(m_messagePage);
    message->addStretch();
    message->addWidget(m_messageView);
    message->addWidget(m_passwordRow);
    message->addStretch();

    // The column beside the pages, chosen from the first button of the toolbar.
    auto* choices = new QMenu(m_navPopup);
    // The group is exclusive, so one choice at a time is ticked.
    auto* group = new QActionGroup(choices);
    for (const auto& [navigation, title, icon] :
         {std::tuple(Navigation::Thumbnails, "&Thumbnails", "view-list-icons"),
          std::tuple(Navigation::Outline, "&Outline", "view-list-tree"),
          std::tuple(Navigation::Notes, "&Notes", "view-pim-notes")}) {
        QAction* choice = choices->addAction(LoadIcon(icon), qLocalString(title));
        choice->setCheckable(true);
        // setNavigation compares this number with the one it is given to find the choice to tick.
        choice->setData(int(navigation));
        group->addAction(choice);
        // Only a choice from the menu reopens a collapsed column; setNavigation called from
        // elsewhere leaves it shut.
        connect(choice, &QAction::triggered, this, [this, navigation] {
            setNavigation(navigation);
            openNavigation();
        });
    }
    m_navPopup->setMenu(choices);
    m_navPopup->setPopupMode(QToolButton::InstantPopup);
    m_navPopup->setToolTip(qLocalString("Beside the pages"));
    m_toolbar->addWidget(m_navPopup);
    // Added in the order of the Navigation enum, because setNavigation uses its value as the index
    // here. A new column needs the same place in both.
    m_tabNavView->addWidget(m_thumbnails);
    m_tabNavView->addWidget(m_outline);
    m_tabNavView->addWidget(m_notesList);
    m_notesList->setFrameShape(QFrame::NoFrame);

    m_splitter->addWidget(m_tabNavView);
    m_splitter->addWidget(m_pdfView);
    // The pages take the width gained when the pane grows. They can't be dragged shut, while the
    // column can.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(1, false);
    m_splitter->setSizes({PdfThumbnailView::kMaxWidth, 400});
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { keepNavigationWidth(); });

    // The first page added is the current one, so the pane starts on the message.
    m_stack->addWidget(m_messagePage);
    m_stack->addWidget(m_splitter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_notesToolbar);
    layout->addWidget(m_stack, 1);
    // Comes last, as it needs the menu, the stacked columns and the splitter in place.
    setNavigation(Navigation::Thumbnails);
}

void PdfPaneView::showMessage(bool show)
{
    m_stack->setCurrentWidget(show ? m_messagePage : m_splitter);
    // The note tools go with the pages and are hidden while a message stands in their place.
    m_notesToolbar->setVisible(!show);
}

bool PdfPaneView::isShowingMessage() const
{
    return m_stack->currentWidget() == m_messagePage;
}

void PdfPaneView::setMessage(const QString& message)
{
    m_messageView->setText(message);
}

QString PdfPaneView::message() const
{
    return m_messageView->text();
}

void PdfPaneView::askForPassword(bool ask)
{
    // Cleared both on asking and on ceasing to ask, so a password already entered does not stay in
    // the field.
    m_password->clear();
    m_passwordRow->setVisible(ask);
    // The row is made visible first, as a hidden field can't take the focus. A pane that is not on
    // screen leaves the focus where it is.
    if (ask && isVisible())
        m_password->setFocus();
}

void PdfPaneView::setNavigation(Navigation navigation)
{
    for (QAction* choice : m_navPopup->menu()->actions()) {
        choice->setChecked(choice->data().toInt() == int(navigation));
        if (choice->isChecked())
            m_navPopup->setIcon(choice->icon());
    }
    m_tabNavView->setCurrentIndex(int(navigation));
    QWidget* column = m_splitter->widget(0);
    if (navigation == Navigation::Thumbnails) {
        // Thumbnails have an upper limit as well; the other columns may grow as wide as the
        // splitter allows, QWIDGETSIZE_MAX being Qt's value for no limit.
        column->setMinimumWidth(PdfThumbnailView::kMinWidth);
        column->setMaximumWidth(PdfThumbnailView::kMaxWidth);
    } else {
        column->setMinimumWidth(kLeastOutlineWidth);
        column->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The new limits may not fit the present width, for instance when a wide outline gives way to
    // thumbnails.
    keepNavigationWidth();
}

// The column dragged shut comes back for the choice made on its button, as wide as it first opens.
void PdfPaneView::openNavigation()
{
    const QList<int> sizes = m_splitter->sizes();
    // A column that is open keeps the width the user gave it.
    if (sizes.size() != 2 || sizes[0] > 0)
        return;
    const QWidget& column = *m_splitter->widget(0);
    // The thumbnails' greatest width, raised to the column's minimum where that is larger. If it
    // came to 200, sizes of 0 and 600 would become 200 and 400; the pages are asked for at least 1
    // in a very narrow pane.
    const int width = std::clamp(PdfThumbnailView::kMaxWidth, column.minimumWidth(), column.maximumWidth());
    m_splitter->setSizes({width, std::max(sizes[1] - width, 1)});
}

void PdfPaneView::keepNavigationWidth()
{
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2 || sizes[0] == 0) // collapsed stays collapsed
        return;
    const QWidget* column = m_splitter->widget(0);
    // Were the limit 200, sizes of 260 and 540 would become 200 and 600, so the total stays the
    // same. setSizes does not emit splitterMoved, so this does not call itself again.
    const int width = std::clamp(sizes[0], column->minimumWidth(), column->maximumWidth());
    if (width != sizes[0]) {
        sizes[1] += sizes[0] - width;
        sizes[0] = width;
        m_splitter->setSizes(sizes);
    }
}
