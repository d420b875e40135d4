#include "desktop/groups/view/GroupsPane.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/view/OGroupView.h"
#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/Icons.h"
#include "widgets/prefs/AppearancePreferences.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kDefaultWidth = 200;

// The pane's title, with the direction of the order at its right. It is checked while that is descending.
class Banner : public QAbstractButton {
public:
    explicit Banner(const QString& title)
    {
        setText(title);
        setToolTip(qLocalString("IDS_GROUPS_LABEL_BANNER"));
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {kDefaultWidth, fontMetrics().height() + 2 * kPadding}; }

private:
    static constexpr int kMargin = 13;
    static constexpr int kPadding = 9;
    static constexpr int kIconSide = 16;

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        painter.setFont(bold);
        const QRect label = rect().adjusted(kMargin, 0, -kMargin - kIconSide, 0);
        painter.drawText(label, Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
        painter.setOpacity(underMouse() ? 1.0 : 0.55);
        LoadIcon(isChecked() ? "groups-descending" : "groups-ascending")
            .paint(&painter, {label.right(), (height() - kIconSide) / 2, kIconSide, kIconSide});
    }
};

// A library that another account shares with the user is the owner's, and goes by the name that it is listed
// under, as its window does.
QString TitleOf(const ILibraryWindow& library)
{
    return KindOfFile(library.getUserDatabase()->GetPath()) == FileKind::TeamLibrary
               ? library.displayName()
               : qLocalString("IDS_GROUPS_LABEL_GROUPS");
}

} // namespace

GroupsPane::GroupsPane(CGroupController& controller)
{
    auto* banner = new Banner(TitleOf(controller.library()));
    auto* view = new OGroupView(controller);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(banner);
    layout->addWidget(view);
    setAutoFillBackground(true);
    setFocusProxy(view);
    view->setAccessibleName(qLocalString("Groups"));
    QMHelpContext::setSecretIdentity(this, "Groups");

    // New rows, such as the groups that a sync brings, may want the pane wider.
    const auto fit = [this, view] {
        view->forgetNames();
        m_width.reset();
        updateGeometry();
    };
    connect(view->model(), &QAbstractItemModel::modelReset, this, fit);
    connect(view->model(), &QAbstractItemModel::layoutChanged, this, fit);
    connect(view->model(), &QAbstractItemModel::rowsInserted, this, fit);
    connect(view->model(), &QAbstractItemModel::rowsRemoved, this, fit);
    connect(view->model(), &QAbstractItemModel::dataChanged, this, fit);
    // A group renamed, by a sync too, is listed again with the same rows, which the model doesn't report.
    connect(&controller, &CGroupController::rowsChanged, this, [this, view] {
        view->forgetNames();
        m_width.reset();
    });
    // Counts change without the rows, and are measured again at the next layout.
    connect(&controller, &CGroupController::appearanceChanged, this, [this] { m_width.reset(); });
    // Only the rows shown are measured.
    connect(view, &QTreeView::expanded, this, fit);
    connect(view, &QTreeView::collapsed, this, fit);
    connect(banner, &QAbstractButton::clicked, &controller,
            [&controller] { RunReportingFailures([&] { controller.reverseOrder(); }); });
    const auto takeFont = [this, view] {
        if (const QFont font = libraryListFont(); font != view->font()) {
            view->setFont(font);
            m_width.reset(); // The names, measured in another font, are measured again.
        }
    };
    takeFont();
    connect(&Platform::PreferenceDomain::application(), &Platform::PreferenceDomain::changed, view, takeFont);
}

int GroupsPane::naturalWidth() const
{
    const OGroupView* view = findChild<OGroupView*>();
    if (!m_width) {
        const int names = view->widthOfRows();
        const int width = names <= 0
                              ? kDefaultWidth
                              : names + 2 * view->frameWidth() +
                                    view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        if (!view->testAttribute(Qt::WA_WState_Polished)) // Its style may yet change its font.
            return width;
        m_width = width;
    }
    return *m_width;
}

void GroupsPane::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_width.reset();
    QWidget::changeEvent(event);
}
