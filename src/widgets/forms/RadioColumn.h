#pragma once

#include <QStringList>

class QButtonGroup;
class QWidget;

// Radio buttons one under the other in a widget of their own, numbered from 0 in their group, which the
// widget owns.
QButtonGroup* MakeRadioColumn(const QStringList& titles, QWidget*& column);
