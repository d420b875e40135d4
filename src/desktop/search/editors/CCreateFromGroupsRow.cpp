#include "desktop/search/editors/CCreateFromGroupsRow.h"

#include "foundation/strings/LocalString.h"
#include "widgets/Icons.h"

#include <QStandardItemModel>

namespace {

constexpr int kPopupCharacters = 32;
constexpr int kBlankSide = 256;

} // namespace

CCreateFromGroupsRow::CCreateFromGroupsRow(const std::vector<GroupSetInfo>& sets) : m_groups(new QComboBox)
{
    m_groups->setAccessibleName(qLocalString("Group"));
    m_groups->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_groups->setMinimumContentsLength(kPopupCharacters);
    addHeading(qLocalString("IDS_SELECT_A_GROUP"), false);

    const QIcon plain = LoadIcon("group-plain"), smart = LoadIcon("group-smart");
    for (const GroupSetInfo& set : sets) {
        bool headed = false;
        for (const GroupInfo& group : set.groups) {
            if (group.kind != GroupKind::Plain && group.kind != GroupKind::Smart)
                continue;
            if (!std::exchange(headed, true))
                addHeading(ToQString(set.name), true);
            m_groups->addItem(group.kind == GroupKind::Smart ? smart : plain, ToQString(group.name),
                              ToQString(group.id));
        }
    }
    addControl(m_groups, 1);
    setFocusProxy(m_groups);
    connect(m_groups, &QComboBox::currentIndexChanged, this, &CCreateFromGroupsRow::changed);
}

std::string CCreateFromGroupsRow::groupId() const
{
    return m_groups->currentData().toString().toStdString();
}

void CCreateFromGroupsRow::selectGroup(const std::string& id, const QString& name)
{
    constexpr int kBelowCue = 1;
    if (m_groups->findData(ToQString(id)) < 0)
        m_groups->insertItem(kBelowCue, name, ToQString(id));
    m_groups->setCurrentIndex(m_groups->findData(ToQString(id)));
}

// With an icon as large as the groups' the row is as tall as theirs: a list drawn by a delegate makes a row
// of text alone shorter, and its frame around the current row, at first the cue's, then cuts the letters'
// tails.
void CCreateFromGroupsRow::addHeading(const QString& title, bool bold)
{
    // Large, so that it is drawn at whatever size the groups' are, as they scale to any.
    QPixmap blank(kBlankSide, kBlankSide);
    blank.fill(Qt::transparent);
    m_groups->addItem(QIcon(blank), title);
    QStandardItem* item = static_cast<QStandardItemModel*>(m_groups->model())->item(m_groups->count() - 1);
    item->setEnabled(false);
    QFont font = m_groups->font();
    font.setBold(bold);
    item->setFont(font);
}
