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
#include <QScopedValueRollback>

#include <numeric>
#include <utility>

namespace {

constexpr int kMinimumWidth = 10, kMaximumWidth = 2000;
constexpr int kRoomBesideIcon = 8;
constexpr int kRoomBesideHeading = 24; // For the margins and the sort indicator.
// Letters of the list's font: a column that the user hasn't sized shows at least so many, and grows to show
// the usual number, or its default width when that is the narrower, before any grows further. The title
// grows to the most.
constexpr int kLeastLettersOfText = 12, kLettersOfText = 18;
constexpr int kLeastLettersOfTitle = 20, kLettersOfWholeTitle = 60;

const char* headerIconOf(Field field)
{
    if (field == Field::ReadStatus)
        return "reference-unread";
    return field == Field::Figure ? "insert-image" : "mail-attachment";
}

} // namespace

QMLibraryHeaderView::QMLibraryHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextElideMode(Qt::ElideRight);
    setMinimumSectionSize(kMinimumWidth);
    setMaximumSectionSize(kMaximumWidth);
    setSectionsClickable(true);
    setSectionsMovable(true);
    connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
        applySortIndicator(m_sortKey); // Qt has moved it, but the sort may yet fail.
        emit didClickTableColumn(rows().fieldOf(section));
    });
    connect(this, &QHeaderView::sectionResized, this, [this](int section) { userDidResize(section); });
    connect(this, &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { columnDidMove(from, to); });
}

void QMLibraryHeaderView::displayColumns()
{
    rows().setColumns(ColumnLayout::stored());
    for (int section = 0; section < count(); ++section)
        setSectionHidden(section, rows().fieldOf(section) == Field::EmptySlot);
    fitColumns();
    applySortIndicator(m_sortKey);
}

void QMLibraryHeaderView::applySortIndicator(const SortSpec::SortItem& key)
{
    m_sortKey = key;
    // An icon's column has no room for it.
    setSortIndicator(ColumnLayout::hasHeading(key.field) ? rows().columns().slotOf(key.field) : -1,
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
    if (const Field field = rows().fieldOf(section); !ColumnLayout::hasHeading(field)) {
        const int side = IconSideBeside(fontMetrics());
        LoadIcon(headerIconOf(field))
            .paint(painter, QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, {side, side}, rect));
    }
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

// The column whose divider the user dragged keeps the width that it was left with; the others fit around it.
void QMLibraryHeaderView::mousePressEvent(QMouseEvent* event)
{
    m_isPressed = true;
    m_sizesAtPress.clear();
    for (int section = 0; section < count(); ++section)
        m_sizesAtPress.push_back(sectionSize(section));
    QHeaderView::mousePressEvent(event);
}

void QMLibraryHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    m_isPressed = false;
    const std::vector<int> before = std::exchange(m_sizesAtPress, {});
    if (const int section = std::exchange(m_draggedSection, -1); section >= 0) {
        ColumnLayout layout = rows().columns();
        layout.columns[section].width = sectionSize(section);
        // Beside a title to the left, the columns to the right made the room: they keep what they were left
        // with, or the title would take it back and the divider would jump away from where it was let go.
        const int title = layout.slotOf(Field::Title);
        if (title >= 0 && visualIndex(title) < visualIndex(section)) {
            for (int other = 0; other < count(); ++other) {
                if (visualIndex(other) > visualIndex(section) && !isSectionHidden(other) &&
                    std::cmp_less(other, before.size()) && sectionSize(other) != before[other])
                    layout.columns[other].width = sectionSize(other);
            }
        }
        layout.storeWidths();
        displayColumns();
    }
}

void QMLibraryHeaderView::userDidResize(int section)
{
    if (m_fitting || !m_isPressed)
        return;
    m_draggedSection = section;
    fitColumns(visualIndex(section));
}

// The columns that the user hasn't sized share out the list's width as if he had sized none: each grows from
// its least width towards its usual one, then towards its default one, by the same part of the difference at
// each step. The title then takes what is left beside the widths that he has chosen, and beside those up to
// `pinned` (a visual index) while he drags one of them; below its least width the others give way in turn.
// Only when all are at their least does the list scroll sideways.
void QMLibraryHeaderView::fitColumns(int pinned)
{
    const QScopedValueRollback fitting(m_fitting, true);
    std::vector<int> shown;
    for (int visual = 0; visual < count(); ++visual) {
        if (const int section = logicalIndex(visual); rows().fieldOf(section) != Field::EmptySlot)
            shown.push_back(section);
    }
    if (shown.empty())
        return;

    std::vector<Span> spans(count());
    for (const int section : shown)
        spans[section] = spanOf(section, false);
    // Beyond its usual width the title grows by twice as much as all the others together.
    for (const int section : shown) {
        if (rows().fieldOf(section) == Field::Title) {
            for (const int other : shown)
                spans[section].full += other == section ? 0 : 2 * (spans[other].full - spans[other].usual);
        }
    }
    std::vector<int> sizes(count());
    for (const int section : shown)
        sizes[section] = spans[section].least;
    // From the least widths to the usual ones, then on to the full ones, by the same part for every column.
    int spare = width() - std::accumulate(sizes.begin(), sizes.end(), 0);
    for (const int Span::* goal : {&Span::usual, &Span::full}) {
        int growth = 0;
        for (const int section : shown)
            growth += spans[section].*goal - sizes[section];
        const int used = std::clamp(spare, 0, growth);
        for (const int section : shown) {
            const int gap = spans[section].*goal - sizes[section];
            const int share = growth > 0 ? static_cast<int>(qint64{gap} * used / growth) : 0;
            sizes[section] += share;
            spare -= share;
        }
    }

    int takesTheRest = -1;
    std::vector<int> givingWay;
    for (const int section : shown) {
        if (const Span span = spanOf(section, true); visualIndex(section) <= pinned)
            sizes[section] = sectionSize(section);
        else if (span.least == span.full)
            sizes[section] = span.least;
        else if (rows().fieldOf(section) == Field::Title)
            takesTheRest = section;
        else
            givingWay.push_back(section);
    }
    const auto excess = [&] { return std::accumulate(sizes.begin(), sizes.end(), 0) - width(); };
    if (takesTheRest >= 0)
        sizes[takesTheRest] = std::max(spans[takesTheRest].least, sizes[takesTheRest] - excess());
    else if (visualIndex(shown.back()) > pinned) // The last column fills any gap.
        sizes[shown.back()] -= std::min(excess(), 0);
    if (int over = excess(); over > 0) {
        int room = 0;
        for (const int section : givingWay)
            room += sizes[section] - spans[section].least;
        over = std::min(over, room);
        for (const int section : givingWay) {
            const int share = sizes[section] - spans[section].least;
            const int cut = room > 0 ? static_cast<int>(qint64{share} * over / room) : 0;
            sizes[section] -= cut;
            over -= cut;
            room -= share;
        }
    }
    // A title left of the dragged column stays as it is, unless none to the right can give or take the room.
    if (const int title = rows().columns().slotOf(Field::Title); title >= 0 && visualIndex(title) < pinned) {
        if (const int rest = excess(); rest != 0)
            sizes[title] = std::max(spans[title].least, sizes[title] - rest);
    }
    for (const int section : shown) {
        if (sizes[section] != sectionSize(section))
            resizeSection(section, sizes[section]);
    }
}

QMLibraryHeaderView::Span QMLibraryHeaderView::spanOf(int section, bool asChosen) const
{
    const ColumnLayout::Slot& slot = rows().columns().columns[section];
    QFont font = parentWidget() ? parentWidget()->font() : this->font();
    const int ratingWidth = Stars::kMax * Stars::Side(QFontMetrics(font));
    const int iconWidth = IconSideBeside(QFontMetrics(font)) + kRoomBesideIcon;
    if (asChosen && slot.width > 0) {
        const int chosen = std::max(slot.width, slot.field == Field::Rating ? ratingWidth : 0);
        return {chosen, chosen, chosen};
    }
    if (!ColumnLayout::hasHeading(slot.field))
        return {iconWidth, iconWidth, iconWidth};

    const int forHeading = fontMetrics().horizontalAdvance(slot.heading) + kRoomBesideHeading;
    if (slot.field == Field::Rating) {
        const int stars = std::max(forHeading, ratingWidth);
        return {stars, stars, stars};
    }
    // Unread references are shown in bold, which is the wider.
    font.setBold(true);
    const int letter = QFontMetrics(font).averageCharWidth();
    const bool isTitle = slot.field == Field::Title;
    const int usual =
        isTitle ? letter * kLettersOfWholeTitle
                : std::min(ColumnLayout::GetColumnWidthDefaults(slot.field), letter * kLettersOfText);
    const int least = std::min(usual, letter * (isTitle ? kLeastLettersOfTitle : kLeastLettersOfText));
    const int full = isTitle ? usual : std::max(usual, ColumnLayout::GetColumnWidthDefaults(slot.field));
    return {std::max(forHeading, least), std::max(forHeading, usual), std::max(forHeading, full)};
}

// The fields move and the sections stay, so that a section is always the slot of the same number.
void QMLibraryHeaderView::columnDidMove(int from, int to)
{
    {
        const QSignalBlocker blocker(this);
        moveSection(to, from);
    }
    ColumnLayout layout = rows().columns();
    layout.move(from, to);
    layout.store();
}

ReferenceListModel& QMLibraryHeaderView::rows() const
{
    return static_cast<ReferenceListModel&>(*model());
}
