#include "desktop/sync/ActivityPopover.h"

#include "desktop/sync/ActivityDisplay.h"

#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/tables/PaletteColours.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

// At least as wide as that many of the font's characters, and as tall as that many lines.
constexpr int kLeastCharacters = 64;
constexpr int kLines = 21;
constexpr int kSpacerHeight = 7;

// A row that can't be chosen: its text in the disabled colour, its icon as it is.
QTreeWidgetItem* AddRow(QTreeWidget& list, const QString& text, bool isGrey)
{
    auto* const row = new PaletteTreeItem(
        &list, {text},
        isGrey ? PaletteColours{.text = QPalette::Text, .textGroup = QPalette::Disabled} : PaletteColours{});
    row->setFlags(isGrey ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return row;
}

} // namespace

const char* ActivityPopover::IconOf(unsigned type)
{
    switch (type) {
    case 1: return "x-office-document";
    case 2: return "insert-image";
    case 4: return "mail-attachment";
    case 8: return "group-plain";
    case 16: return "activity-group-set";
    case 32: return "group-smart";
    case 64: return "group-combined";
    case 128: return "group-shared";
    default: return "document-new";
    }
}

QString ActivityPopover::Header(std::uint64_t milliseconds)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(milliseconds / 1000));
    return qLocalString("as of %@", QLocale().toString(time, "dddd, MMMM d, yyyy 'at' h:mm AP"));
}

ActivityPopover::ActivityPopover(std::vector<Quillmark::SyncActivity> activities,
                                 const ActivityDisplay* display, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_lines(ActivityLine::Of(activities)),
      m_display(display),
      m_list(new QTreeWidget)
{
    setObjectName("activityPopover");
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_DeleteOnClose);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    const int iconSide = IconSideBeside(fontMetrics());
    m_list->setIconSize(QSize(iconSide, iconSide));
    m_list->setWordWrap(true);

    // A block holds the entries of one time, as its header shows it: entries whose times differ by less
    // than the header tells apart share it. The first begins at time 0, so entries without one have no
    // header. A rule parts each block with a header from the one above.
    QString blockTime = Header(0);
    bool firstHeader = true;
    for (std::size_t index = 0; index < m_lines.size(); ++index) {
        const Quillmark::SyncActivity& activity = m_lines[index].activity;
        if (const QString time = Header(activity.date); time != blockTime) {
            if (!std::exchange(firstHeader, false)) {
                auto* spacer = new QTreeWidgetItem(m_list);
                spacer->setFlags(Qt::NoItemFlags);
                spacer->setSizeHint(0, QSize(0, kSpacerHeight));
                auto* rule = new QFrame;
                rule->setFrameShape(QFrame::HLine);
                rule->setFrameShadow(QFrame::Plain);
                m_list->setItemWidget(spacer, 0, rule);
            }
            AddRow(*m_list, time, true)->setIcon(0, LoadIcon("group-sync"));
            blockTime = time;
        }
        const std::wstring sentence = ActivityDisplay::Sentence(activity);
        QTreeWidgetItem* const line = AddRow(
            *m_list, sentence.empty() ? qLocalString("Format Error") : QString::fromStdWString(sentence),
            !m_display || !m_display->canShow(m_lines[index]));
        line->setIcon(0, LoadIcon(IconOf(activity.type)));
        line->setData(0, Qt::UserRole, static_cast<qulonglong>(index));
    }
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* line) { choose(line); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* line) { choose(line); });

    auto* title = new QLabel(qLocalString("Activity"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    // Its lines whole at the font's size, where the screen has room (popUpFrom).
    const QMargins margins = layout->contentsMargins();
    const int room = margins.left() + margins.right() + 2 * m_list->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    const QAbstractItemView& lines = *m_list; // Which answers for its one column, as a tree doesn't.
    resize(std::max(fontMetrics().averageCharWidth() * kLeastCharacters, lines.sizeHintForColumn(0) + room),
           fontMetrics().lineSpacing() * kLines);
}

void ActivityPopover::popUpFrom(QWidget& window, std::string_view commandId)
{
    QRect anchor(window.mapToGlobal(QPoint(window.width() / 2, 0)), QSize(0, 0));
    if (QAction* action = CommandActions::of(&window).action(commandId)) {
        for (QToolBar* bar : window.findChildren<QToolBar*>()) {
            if (QWidget* button = bar->widgetForAction(action); button && button->isVisible()) {
                anchor = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
                break;
            }
        }
    }
    // Centred under it, within the screen; above it when there is no room below.
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    const QRect room = (screen ? screen : window.screen())->availableGeometry();
    resize(size().boundedTo(room.size()));
    QPoint at(anchor.center().x() - width() / 2, anchor.bottom() + 1);
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width())));
    if (at.y() + height() > room.bottom() + 1)
        at.setY(std::max(room.top(), anchor.top() - height()));
    move(at);
    show();
}

void ActivityPopover::choose(QTreeWidgetItem* line)
{
    const QVariant index = line ? line->data(0, Qt::UserRole) : QVariant();
    if (!m_display || !index.isValid() || !(line->flags() & Qt::ItemIsSelectable))
        return;
    if (m_display->show(m_lines.at(index.toULongLong())))
        close();
}
