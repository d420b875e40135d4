#include "desktop/groups/view/OGroupCell.h"

#include "desktop/groups/UserGroups.h"
#include "desktop/groups/view/OGroupGrid.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kMargin = 6;     // Between the pane's edge and a row's background.
constexpr int kPadding = 6;    // Between that and its content, and between the parts of the content.
constexpr int kRowPadding = 5; // Above and below the text.
constexpr int kHeadingGap = 10;
constexpr int kIndent = 14;
constexpr double kCornerRadius = 6;
constexpr double kSmallText = 0.88;
constexpr int kRoomyCount = 999'999;
// Texts measured are kept up to so many of each kind.
constexpr qsizetype kMeasuredTexts = 10'000;

// The widest count of as many figures as `bound`, and of six at least.
QString roomFor(const QVariant& bound)
{
    qint64 widest = kRoomyCount;
    while (bound.isValid() && widest < bound.toLongLong())
        widest = widest * 10 + 9;
    return QLocale().toString(widest);
}

bool isHeading(const QModelIndex& index)
{
    return index.data(OGroupGrid::IsHeadingRole).toBool();
}

int iconSide(const QFont& font)
{
    return QFontMetrics(font).height() > 22 ? 22 : 16;
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QFont smaller(QFont font)
{
    font.setPointSizeF(QFontInfo(font).pointSizeF() * kSmallText);
    return font;
}

QFont bolder(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont headingFont(const QFont& font)
{
    return smaller(bolder(font));
}

QFont labelFont(const QFont& font, const QModelIndex& index)
{
    return isHeading(index) ? headingFont(font) : font;
}

QString countText(const QModelIndex& index)
{
    const QVariant count = index.data(OGroupGrid::CountRole);
    return count.isValid() ? QLocale().toString(count.toInt()) : QString();
}

// Of the badge around a count whose text is so wide; none for a row without a count.
int badgeWidth(const QString& count, int textWidth)
{
    return count.isEmpty() ? 0 : textWidth + 2 * kPadding;
}

// Empty for a row without a count.
QRect badgeRect(const QRect& label, const QFont& font, const QString& count)
{
    const QFontMetrics metrics(smaller(font));
    QRect badge(0, 0, badgeWidth(count, metrics.horizontalAdvance(count)), metrics.height() + 2);
    badge.moveCenter(label.center());
    badge.moveRight(label.right());
    return badge;
}

int nameWidth(const QRect& label, const QRect& badge)
{
    return label.width() - (badge.isEmpty() ? 0 : badge.width() + kPadding);
}

// The count gives way to the name: it shows only while the name beside it keeps half the row, or the whole
// of itself where that is less.
QRect shownBadge(const QRect& label, const QFont& font, const QModelIndex& index)
{
    const QRect badge = badgeRect(label, font, countText(index));
    const int name = QFontMetrics(labelFont(font, index)).horizontalAdvance(index.data().toString());
    return nameWidth(label, badge) >= std::min(name, label.width() / 2) ? badge : QRect();
}

void fillRounded(QPainter& painter, const QRect& rect, double radius, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
}

void drawBackground(QPainter& painter, const QRect& body, const QStyleOptionViewItem& option)
{
    const QColor text = option.palette.color(QPalette::Active, QPalette::WindowText);
    const QColor accent = option.palette.color(QPalette::Active, QPalette::Highlight);
    if (option.state & QStyle::State_Selected) {
        const bool focused = option.widget && option.widget->hasFocus();
        fillRounded(painter, body, kCornerRadius, focused ? faded(accent, 0.3) : faded(text, 0.11));
    } else if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        fillRounded(painter, body, kCornerRadius, faded(text, 0.05));
    }
}

void drawArrow(QPainter& painter, const QRectF& square, bool open, const QColor& color)
{
    const QPointF arrow[] = {{-1.75, -3.5}, {1.75, 0}, {-1.75, 3.5}};
    painter.save();
    painter.translate(square.center());
    painter.rotate(open ? 90 : 0);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(arrow, std::size(arrow));
    painter.restore();
}

} // namespace

OGroupCell::Rects OGroupCell::computeRects(const QRect& frame, const QFont& font, const QModelIndex& index)
{
    const QRect body = frame.adjusted(kMargin, isHeading(index) ? kHeadingGap : 0, -kMargin, -1);
    const int side = iconSide(font);
    const int left = body.left() + kPadding + (index.parent().isValid() ? kIndent : 0);
    const QRect icon(left, body.top() + (body.height() - side) / 2, side, side);
    QRect label = body.adjusted(0, 0, -kPadding, 0);
    label.setLeft(icon.right() + (isHeading(index) ? kPadding / 2 : kPadding + 2));
    return {body, icon, label};
}

void OGroupCell::drawOutline(QPainter& painter, const QRect& body, const QColor& color)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body.adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
}

void OGroupCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto [body, icon, label] = computeRects(option.rect, option.font, index);
    const QColor text = option.palette.color(QPalette::Active, QPalette::WindowText);
    const QColor quietText = faded(text, 0.68);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    drawBackground(*painter, body, option);

    if (!isHeading(index))
        index.data(Qt::DecorationRole).value<QIcon>().paint(painter, icon);
    else
        drawArrow(*painter, icon, option.state & QStyle::State_Open, quietText);

    const QRect badge = shownBadge(label, option.font, index);
    if (!badge.isEmpty()) {
        fillRounded(*painter, badge, badge.height() / 2.0, faded(text, 0.08));
        painter->setFont(smaller(option.font));
        painter->setPen(quietText);
        painter->drawText(badge, Qt::AlignCenter, countText(index));
    }

    painter->setFont(labelFont(option.font, index));
    painter->setPen(isHeading(index) ? quietText : text);
    painter->drawText(
        label, Qt::AlignVCenter | Qt::TextSingleLine,
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, nameWidth(label, badge)));
    painter->restore();
}

QSize OGroupCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int height = std::max(option.fontMetrics.height(), iconSide(option.font)) + 2 * kRowPadding;
    return {widthOfName(option, index) + widthOfCount(option, index),
            height + (isHeading(index) ? kHeadingGap : 0)};
}

// As wide as the name needs, or the other names that the row's place must show.
int OGroupCell::widthOfName(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect label = computeRects({}, option.font, index).label;
    const Text kind = isHeading(index) ? Text::Heading : Text::Name;
    int name = 0;
    for (const QString& text : index.data(OGroupGrid::NamesRole).toStringList())
        name = std::max(name, widthOf(option.font, kind, text));
    return label.left() + name + kPadding + kPadding + kMargin;
}

// The count may grow long after the pane has taken its width, as it does when a new library imports its first
// references: room is kept for one of six figures, or of as many as the count's bound has.
int OGroupCell::widthOfCount(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto badgeFor = [&](const QString& count) {
        return badgeWidth(count, widthOf(option.font, Text::Count, count));
    };
    // A heading shows a count only while its set is collapsed, which measures the rows again; an open one,
    // even of a set without members, keeps the pane no wider than its name.
    if (isHeading(index))
        return badgeFor(countText(index));
    // A row whose count has a bound isn't counted: that would read the members of every group.
    const QVariant bound = index.data(OGroupGrid::CountBoundRole);
    const QString count = bound.isValid() ? QString() : countText(index);
    return std::max(badgeFor(count), badgeFor(roomFor(bound)));
}

int OGroupCell::widthOf(const QFont& font, Text kind, const QString& text) const
{
    if (font != m_measured.font)
        m_measured = {font, {}};
    QHash<QString, int>& widths = m_measured.widths[static_cast<int>(kind)];
    if (const auto found = widths.constFind(text); found != widths.cend())
        return *found;
    if (widths.size() >= kMeasuredTexts)
        widths.clear();
    const QFont shown = kind == Text::Count     ? smaller(font)
                        : kind == Text::Heading ? headingFont(font)
                                                : font;
    return *widths.insert(text, QFontMetrics(shown).horizontalAdvance(text));
}

// A name that has been cut short is shown whole.
bool OGroupCell::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                           const QModelIndex& index)
{
    const QRect label = computeRects(option.rect, option.font, index).label;
    const QString name = index.data().toString();
    const bool isCut = QFontMetrics(labelFont(option.font, index)).horizontalAdvance(name) >
                       nameWidth(label, shownBadge(label, option.font, index));
    QToolTip::showText(event->globalPos(), isCut ? Qt::convertFromPlainText(name, Qt::WhiteSpaceNormal) : "",
                       view);
    return isCut;
}

QWidget* OGroupCell::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFont(labelFont(option.font, index));
    editor->setMaxLength(UserGroups::kMaxNameLength);
    return editor;
}

void OGroupCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // So placed that the text doesn't move.
    editor->setGeometry(
        computeRects(option.rect, option.font, index).label.adjusted(-4, 1, kPadding - 1, -1));
}
