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

namespace {

constexpr int kMinimumWidth = 10, kMaximumWidth = 2000;
constexpr int kRatingWidth = Stars::kMax * Stars::kSide + 4;
constexpr int kIconSide = 16, kIconColumnWidth = 24;
constexpr int kRoomBesideHeading = 24; // For the margins and the sort indicator.
// How far default widths give way to a narrow window.
constexpr double kSmallestScale = 0.42;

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
    setSortIndicatorShown(true);
    connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
        applySortIndicator(m_sortKey); // Qt has moved it, but the sort may yet fail.
        emit didClickTableColumn(m_model.fieldOf(section));
    });
    connect(this, &QHeaderView::sectionMoved, this, [this](int, int from, int to) { columnDidMove(from, to); });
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
        entries.push_back({.title = name,
                           .run = [=, changed = layout]() mutable {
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
        LoadIcon(headerIconOf(field)).paint(painter, QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, {kIconSide, kIconSide}, rect));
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

// Widths that the user has chosen stand. The others share what room there is, and the last column fills any gap.
void QMLibraryHeaderView::fitColumns()
{
    std::vector<int> sizes(count()), defaults(count());
    int last = 0;
    for (int section = 0; section < count(); ++section) {
        const ColumnLayout::Slot& slot = m_model.columns().columns[section];
        if (slot.field == Field::EmptySlot)
            continue;
        last = section;
        sizes[section] = slot.width > 0 ? std::max(slot.width, slot.field == Field::Rating ? Stars::kMax * Stars::kSide : 0)
                                        : minimumWidthOf(section);
        if (slot.width == 0 && IsTextColumn(slot.field))
            defaults[section] = ColumnLayout::GetColumnWidthDefaults(slot.field);
    }

    const auto sizeAt = [&](int section, double scale) { return std::max(sizes[section], static_cast<int>(defaults[section] * scale)); };
    const auto totalAt = [&](double scale) {
        int total = 0;
        for (int section = 0; section < count(); ++section)
            total += sizeAt(section, scale);
        return total;
    };
    constexpr double kStep = 0.005;
    double scale = 1;
    while (scale > kSmallestScale && totalAt(scale) > width())
        scale -= kStep;

    const int gap = std::max(0, width() - totalAt(scale));
    for (int section = 0; section < count(); ++section) {
        if (!isSectionHidden(section))
            resizeSection(section, sizeAt(section, scale) + (section == last ? gap : 0));
    }
}

int QMLibraryHeaderView::minimumWidthOf(int section) const
{
    const ColumnLayout::Slot& slot = m_model.columns().columns[section];
    if (!ColumnLayout::hasHeading(slot.field))
        return kIconColumnWidth;
    return std::max(fontMetrics().horizontalAdvance(slot.heading) + kRoomBesideHeading,
                    slot.field == Field::Rating ? kRatingWidth : 0);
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
