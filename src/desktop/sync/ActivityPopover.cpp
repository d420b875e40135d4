#include "desktop/sync/ActivityPopover.h"

#include "desktop/sync/ActivityDisplay.h"

#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

namespace {

constexpr QSize kPreferredSize(460, 360);
constexpr unsigned kMemberType = 128, kInvited = 1, kJoined = 16;

struct KindText {
    unsigned type;
    const char* one;  // With the object's name.
    const char* many; // With their number.
    const char* unnamed;
    const char* icon;
};

// clang-format off
const KindText kKinds[] = {
    {1, "IDS_ACTIVITY_REFERENCE", "IDS_ACTIVITY_REFERENCES", "IDS_ACTIVITY_A_REFERENCE", "x-office-document"},
    {2, "IDS_ACTIVITY_FIGURE", "IDS_ACTIVITY_FIGURES", "IDS_ACTIVITY_A_FIGURE", "image-x-generic"},
    {4, "IDS_ACTIVITY_FILE", "IDS_ACTIVITY_FILES", "IDS_ACTIVITY_A_FILE", "mail-attachment"},
    {8, "IDS_ACTIVITY_GROUP", "IDS_ACTIVITY_GROUPS", "IDS_ACTIVITY_A_GROUP", "folder"},
    {16, "IDS_ACTIVITY_SET", "IDS_ACTIVITY_SETS", "IDS_ACTIVITY_A_SET", "folder-open"},
    {32, "IDS_ACTIVITY_SMART_GROUP", "IDS_ACTIVITY_SMART_GROUPS", "IDS_ACTIVITY_A_SMART_GROUP", "folder-saved-search"},
    {64, "IDS_ACTIVITY_COMBINED_GROUP", "IDS_ACTIVITY_COMBINED_GROUPS", "IDS_ACTIVITY_A_COMBINED_GROUP", "folder-documents"},
    {128, "IDS_ACTIVITY_MEMBER", "IDS_ACTIVITY_MEMBERS", "IDS_ACTIVITY_A_MEMBER", "system-users"},
};

const std::pair<unsigned, const char*> kActions[] = {
    {1, "IDS_ACTIVITY_CREATED"}, {2, "IDS_ACTIVITY_UPDATED"}, {4, "IDS_ACTIVITY_DELETED"},
    {8, "IDS_ACTIVITY_TRASHED"}, {16, "IDS_ACTIVITY_ACCEPTED"}, {32, "IDS_ACTIVITY_RESTORED"},
};
// clang-format on

const KindText* KindOf(unsigned type)
{
    for (const KindText& kind : kKinds)
        if (type & kind.type)
            return &kind;
    return nullptr;
}

QString ActionOf(unsigned action)
{
    for (const auto& [bit, text] : kActions)
        if (action & bit)
            return qLocalString(text);
    return qLocalString("IDS_ACTIVITY_UPDATED");
}

QString DayOf(std::uint64_t milliseconds)
{
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds)).date(),
                              QLocale::LongFormat);
}

} // namespace

QString ActivityPopover::Sentence(const Quillmark::SyncActivity& activity)
{
    const KindText* kind = KindOf(activity.type);
    const QString who = activity.userName.empty() ? qLocalString("IDS_ACTIVITY_SOMEONE")
                                                  : QString::fromStdString(activity.userName);
    // The people of a shared library are invited, and join it.
    if (kind && kind->type == kMemberType && (activity.action & (kJoined | kInvited)))
        return qLocalString(activity.action & kJoined ? "IDS_ACTIVITY_JOINED" : "IDS_ACTIVITY_INVITED", who);
    QString what;
    if (!kind)
        what = qLocalString("IDS_ACTIVITY_ITEMS", std::max<std::uint64_t>(activity.count, 1));
    else if (activity.count > 1)
        what = qLocalString(kind->many, activity.count);
    else if (activity.name.empty())
        what = qLocalString(kind->unnamed);
    else
        what = qLocalString(kind->one, activity.name);
    return qLocalString("IDS_ACTIVITY_SENTENCE", who, ActionOf(activity.action), what);
}

ActivityPopover::ActivityPopover(std::vector<Quillmark::SyncActivity> activities,
                                 const ActivityDisplay* display, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      m_activities(std::move(activities)),
      m_display(display),
      m_list(new QTreeWidget)
{
    setObjectName("activityPopover");
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_DeleteOnClose);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(16, 16));
    m_list->setWordWrap(true);

    QString day;
    for (std::size_t index = 0; index < m_activities.size(); ++index) {
        const Quillmark::SyncActivity& activity = m_activities[index];
        if (const QString shown = DayOf(activity.date); shown != day) {
            day = shown;
            auto* header = new QTreeWidgetItem(m_list, {qLocalString("IDS_ACTIVITY_AS_OF", day)});
            QFont bold = header->font(0);
            bold.setBold(true);
            header->setFont(0, bold);
            header->setIcon(0, LoadIcon("folder-sync"));
            header->setFlags(Qt::ItemIsEnabled);
        }
        const KindText* kind = KindOf(activity.type);
        auto* line = new QTreeWidgetItem(m_list, {Sentence(activity)});
        line->setIcon(0, LoadIcon(kind ? kind->icon : "document-new"));
        line->setData(0, Qt::UserRole, static_cast<qulonglong>(index));
        line->setFlags(m_display && m_display->canShow(activity) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                                                 : Qt::NoItemFlags);
    }
    if (m_activities.empty())
        new QTreeWidgetItem(m_list, {qLocalString("IDS_ACTIVITY_NONE")});
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* line) { choose(line); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* line) { choose(line); });

    auto* title = new QLabel(qLocalString("Activity"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    resize(kPreferredSize);
}

void ActivityPopover::choose(QTreeWidgetItem* line)
{
    const QVariant index = line ? line->data(0, Qt::UserRole) : QVariant();
    if (!m_display || !index.isValid() || !(line->flags() & Qt::ItemIsSelectable))
        return;
    if (m_display->show(m_activities.at(index.toULongLong())))
        close();
}
