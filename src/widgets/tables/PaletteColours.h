#pragma once

#include <QPalette>
#include <QTableWidgetItem>
#include <QTreeWidgetItem>

#include <optional>

// The colours of an item of a list or a table, as roles of its view's palette that are read each time the
// item is drawn, so that it takes those of a theme that the desktop turns to while it shows, as any widget
// does that names a role (`setForegroundRole`).
struct PaletteColours {
    std::optional<QPalette::ColorRole> text;
    std::optional<QPalette::ColorRole> background;
    // Of the text: Disabled greys an item that can still be chosen, or whose icon should show as it is.
    QPalette::ColorGroup textGroup = QPalette::Current;

    // Of an item's data role; none for the roles that it leaves to the item.
    std::optional<QBrush> brushFor(int dataRole, const QWidget* view) const;
};

class PaletteTreeItem : public QTreeWidgetItem {
public:
    PaletteTreeItem(QTreeWidget* view, const QStringList& texts, PaletteColours colours)
        : QTreeWidgetItem(view, texts), m_colours(colours)
    {
    }
    QVariant data(int column, int role) const override;

private:
    PaletteColours m_colours;
};

class PaletteTableItem : public QTableWidgetItem {
public:
    PaletteTableItem(const QString& text, PaletteColours colours) : QTableWidgetItem(text), m_colours(colours)
    {
    }
    QVariant data(int role) const override;
    QTableWidgetItem* clone() const override { return new PaletteTableItem(*this); }

private:
    PaletteColours m_colours;
};
