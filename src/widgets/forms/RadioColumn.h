#pragma once

#include <QStringList>

class QButtonGroup;
class QWidget;

// Radio buttons one under the other in a widget of their own, numbered from 0 in their group, which the
// widget owns.
QButtonGroup* MakeRadioColumn(const QStringList& titles, QWidget*& column);

// Makes an exclusive group's buttons behave as radio buttons do elsewhere: Tab lands on the chosen one, and
// an arrow key chooses the button that it moves to, from whichever button has the keyboard. Qt keeps the
// Tab stop on the button that had the keyboard last and chooses only when the arrow leaves the chosen one.
void LetTheKeyboardChoose(QButtonGroup& buttons);
