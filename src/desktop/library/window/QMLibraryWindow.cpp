#include "desktop/library/window/QMLibraryWindow.h"

#include "desktop/content/StylePopup.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/library/preview/QMPreviewView.h"
#include "desktop/library/search/QuickSearchField.h"
#include "desktop/library/window/LibraryPanes.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/forms/ElidingLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace {

// clang-format off
const MenuTable kLeadingTools = {
    "tools.sync", "file.shareLibrary", "file.activityFeed",
    "-",
    "references.findFullText", "references.findUpdates", "references.new",
    "-",
    "window.localMode", "window.onlineMode", "window.integratedMode", "references.copyToLocalLibrary",
};
const MenuTable kTrailingTools = {
    "inkwell.insertSelected", "inkwell.format", "inkwell.returnToWord",
    "-",
    "window.layout",
};
// clang-format on

constexpr int kMinimumHeight = 383;
constexpr QSize kPreferredSize(1500, 900);
constexpr QSize kRoomAroundWindow(24, 64);
constexpr int kToolIconSide = 22;
constexpr int kGap = 6;

// The room of the status line's counts, which change at every search: the label fills it and, with no layout
// to tell, its new text asks nothing of the status line's layout, nor so of the window's, which would set
// every pane's place again.
class CountsRoom : public QWidget {
public:
    explicit CountsRoom(QWidget* label) : m_label(label)
    {
        label->setParent(this);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(fontMetrics().height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_label->setGeometry(rect()); }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            setFixedHeight(fontMetrics().height());
        QWidget::changeEvent(event);
    }

private:
    QWidget* m_label;
};

QWidget* createSpace(QSizePolicy::Policy policy)
{
    auto* space = new QWidget;
    space->setMinimumWidth(kGap);
    space->setSizePolicy(policy, QSizePolicy::Preferred);
    return space;
}

} // namespace

QMLibraryWindow::QMLibraryWindow()
    : m_tableView(new QMLibraryView),
      m_previewView(new QMPreviewView),
      m_searchField(new QuickSearchField),
      m_panes(new LibraryPanes(m_tableView, createPreviewPane())),
      m_counts(new ElidingLabel),
      m_selection(new QLabel)
{
    setCloseTitle("&Close Library");
    QMHelpContext::setSecretIdentity(this, "Library");
    setCentralWidget(m_panes);
    m_searchField->setParent(this);

    for (QLabel* label : {static_cast<QLabel*>(m_counts), m_selection}) {
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(kGap, 0, kGap, 0);
    }
    // Counts in a group, at a narrow window, are cut short: whole in their tooltip.
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(new CountsRoom(m_counts), 1);
    statusBar()->addPermanentWidget(m_selection);

    // The toolbar folds what it can't show into its extension menu. The search panel's rows keep every
    // control: while it is open the window is as wide as they need.
    keepLeastSize();
    connect(m_panes, &LibraryPanes::barOpenChanged, this, &QMLibraryWindow::keepLeastSize);
    resize(kPreferredSize.boundedTo(screen()->availableSize() - kRoomAroundWindow));
}

void QMLibraryWindow::keepLeastSize()
{
    const QSize room = screen()->availableSize() - kRoomAroundWindow;
    setMinimumSize(QSize(m_panes->leastWidth(), kMinimumHeight).boundedTo(room));
}

void QMLibraryWindow::buildToolbar()
{
    QToolBar* toolbar = addToolBar(qLocalString("Toolbar"));
    toolbar->setMovable(false);
    const int side = SideGrownWithText(toolbar->fontMetrics(), kToolIconSide);
    toolbar->setIconSize(QSize(side, side));
    CommandActions::of(this).fill(*toolbar, kLeadingTools);
    toolbar->addWidget(createSpace(QSizePolicy::Expanding));
    CommandActions::of(this).fill(*toolbar, kTrailingTools);
    toolbar->addWidget(createSpace(QSizePolicy::Fixed));
    toolbar->addWidget(m_searchField);
    toolbar->addWidget(createSpace(QSizePolicy::Fixed));
}

void QMLibraryWindow::setStatus(const QString& counts, const QString& selection)
{
    m_counts->setText(counts);
    m_selection->setText(selection);
}

QWidget* QMLibraryWindow::createPreviewPane()
{
    auto* styles = new StylePopup;
    auto* label = new QLabel(qLocalString("Style:"));
    label->setBuddy(styles);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(kGap, kGap / 2, kGap, kGap / 2);
    heading->setSpacing(kGap);
    heading->addWidget(label);
    heading->addWidget(styles, 1);

    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addLayout(heading);
    layout->addWidget(m_previewView, 1);
    return pane;
}
