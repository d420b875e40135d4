#include "desktop/library/list/QMLibraryHeaderView.h"

#include "desktop/library/list/ReferenceListModel.h"
#include "foundation/text/QtText.h"
#include "gateway/FieldNames.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/rating/Stars.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <numeric>

namespace {

constexpr int kMinimumWidth = 10, kMaximumWidth = 2000;
constexpr int kRatingWidth = Stars::kMax * Stars::kSide;
constexpr int kIconSide = 16, kIconColumnWidth = 24;
constexpr int kRoomBesideHeading = 24; // For the margins and the sort indicator.
// So many letters M remain when a default width gives way to a narrow window.
constexpr int kLettersOfText = 11, kLettersOfTitle = 24;

const char* headerIconOf(Field field)
{
    if (field == Field::ReadStatus)
        return "reference-unread";
    return field == Field::Figure ? "insert-image" : "mail-attachment";
}

} // namespace

QMLibraryHeaderView::QMLibraryHeaderView(ReferenceListModel& model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(model)
{
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextElideMode(Qt::ElideRight);
    setMinimumSectionSize(kMinimumWidth);
    setMaximumSectionSize(kMaximumWidth);
    setSectionsClickable(true);
    setSectionsMovable(true);
    connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
        applySortIndicator(m_sortKey); // Qt has moved it, but the sort may yet fail.
        emit didClickTableColumn(m_model.fieldOf(section));
    });
    connect(this, &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { columnDidMove(from, to); });
}

void QMLibraryHeaderView::displayColumns()
{
    m_model.setColumns(ColumnLayout::stored());
    for (int section = 0; section < count(); ++section)
        setSectionHidden(section, m_model.fieldOf(section) == Field::EmptySlot);
    fitColumns();
    applySortIndicator(m_sortKey);
}

void QMLibraryHeaderView::applySortIndicator(const SortSpec::SortItem& key)
{
    m_sortKey = key;
    // An icon's column has no room for it.
    setSortIndicator(ColumnLayout::hasHeading(key.field) ? m_model.columns().slotOf(key.field) : -1,
                     key.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<MenuEntry> QMLibraryHeaderView::menuEntries(int menuFromColumn)
{
    const ColumnLayout layout = ColumnLayout::stored();
    std::vector<MenuEntry> entries;
    for (const auto& [field, label] : GetFieldList("Display Fields")) {
        if (field == Field::EmptySlot)
            continue;
        const QString name = ToQString(label);
        const bool shown = layout.slotOf(field) >= 0;
        entries.push_back(
            {.title = name,
             .run =
                 [=, changed = layout]() mutable {
                     changed.toggle(field, name, menuFromColumn);
                     changed.store();
                 },
             .enabled = shown ? layout.columnCount() > 1 : layout.columnCount() < ColumnLayout::kSlots,
             .checked = shown});
    }
    return entries;
}

void QMLibraryHeaderView::paintSection(QPainter* painter, const QRect& rect, int section) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, section);
    painter->restore();
    if (const Field field = m_model.fieldOf(section); !ColumnLayout::hasHeading(field))
        LoadIcon(headerIconOf(field))
            .paint(painter,
                   QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, {kIconSide, kIconSide}, rect));
}

void QMLibraryHeaderView::resizeEvent(QResizeEvent* event)
{
    QHeaderView::resizeEvent(event);
    fitColumns();
}

void QMLibraryHeaderView::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddMenuEntries(*menu, menuEntries(logicalIndexAt(event->pos())));
    menu->popup(event->globalPos());
}

void QMLibraryHeaderView::mousePressEvent(QMouseEvent* event)
{
    m_widthsAtPress = widths();
    QHeaderView::mousePressEvent(event);
}

// Once the user has dragged a divider, every column keeps the width that it is seen with.
void QMLibraryHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (const std::vector<int> current = widths(); !m_widthsAtPress.empty() && current != m_widthsAtPress) {
        ColumnLayout layout = m_model.columns();
        for (int section = 0; section < count(); ++section)
            layout.columns[section].width = current[section];
        layout.storeWidths();
        displayColumns();
    }
    m_widthsAtPress.clear();
    QHeaderView::mouseReleaseEvent(event);
}

// Widths that the user has chosen stand. The others give way to a narrow window, the title last, and the last
// column fills any gap.
void QMLibraryHeaderView::fitColumns()
{
    std::vector<int> sizes(count()), least(count());
    std::vector<int> givingWay;
    int last = 0;
    for (int section = 0; section < count(); ++section) {
        if (m_model.fieldOf(section) == Field::EmptySlot)
            continue;
        std::tie(least[section], sizes[section]) = widthRangeOf(section);
        givingWay.push_back(last = section);
    }
    std::ranges::sort(givingWay, {}, [&](int section) {
        return std::pair(m_model.fieldOf(section) == Field::Title, least[section] - sizes[section]);
    });

    int excess = std::accumulate(sizes.begin(), sizes.end(), 0) - width();
    for (const int section : givingWay) {
        const int cut = std::clamp(excess, 0, sizes[section] - least[section]);
        sizes[section] -= cut;
        excess -= cut;
    }
    sizes[last] -= std::min(excess, 0);
    for (const int section : givingWay)
        resizeSection(section, sizes[section]);
}

std::pair<int, int> QMLibraryHeaderView::widthRangeOf(int section) const
{
    const ColumnLayout::Slot& slot = m_model.columns().columns[section];
    if (slot.width > 0) {
        const int chosen = std::max(slot.width, slot.field == Field::Rating ? kRatingWidth : 0);
        return {chosen, chosen};
    }
    if (!ColumnLayout::hasHeading(slot.field))
        return {kIconColumnWidth, kIconColumnWidth};

    const int forHeading = fontMetrics().horizontalAdvance(slot.heading) + kRoomBesideHeading;
    const int usual =
        slot.field == Field::Rating ? kRatingWidth : ColumnLayout::GetColumnWidthDefaults(slot.field);
    const int legible = fontMetrics().horizontalAdvance('M') *
                        (slot.field == Field::Title ? kLettersOfTitle : kLettersOfText);
    return {std::max(forHeading, std::min(usual, legible)), std::max(forHeading, usual)};
}

std::vector<int> QMLibraryHeaderView::widths() const
{
    std::vector<int> widths;
    for (int section = 0; section < count(); ++section)
        widths.push_back(sectionSize(section));
    return widths;
}

// The fields move and the sections stay, so that a section is always the slot of the same number.
void QMLibraryHeaderView::columnDidMove(int from, int to)
{
    {
        const QSignalBlocker blocker(this);
        moveSection(to, from);
    }
    ColumnLayout layout = m_model.columns();
    layout.move(from, to);
    layout.store();
}
