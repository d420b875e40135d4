#pragma once

#include <QTabWidget>

// Tabs of which the last alone gives way where the row is too narrow: a PDF's long name is cut short beside
// the short names of the tabs before it, which stay whole. Plain QTabWidget cuts every tab alike, down to a
// few letters.
class PanelTabs : public QTabWidget {
public:
    explicit PanelTabs(QWidget* parent = nullptr);
};
