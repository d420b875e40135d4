/*
 * Looks up an item's text and background brushes in a palette when its data is asked for; a colour
 * set here comes before a brush stored in the item, and Qt's item classes answer the rest.
 */
#include "widgets/tables/PaletteColours.h"

#include <QApplication>

std::optional<QBrush> PaletteColours::brushFor(int dataRole, const QWidget* view) const
{
    // An item that is in no view yet takes the application's palette.
    const QPalette palette = view ? view->palette() : QApplication::palette();
    if (dataRole == Qt::ForegroundRole && text)
        return palette.brush(textGroup, *text);
    if (dataRole == Qt::BackgroundRole && background)
        return palette.brush(*background);
    return std::nullopt;
}

QVariant PaletteTreeItem::data(int column, int role) const
{
    if (const auto brush = m_colours.brushFor(role, treeWidget()))
        return *brush;
    return QTreeWidgetItem::data(column, role);
}

QVariant PaletteTableItem::data(int role) const
{
    if (const auto brush = m_colours.brushFor(role, tableWidget()))
        return *brush;
    return QTableWidgetItem::data(role);
}
