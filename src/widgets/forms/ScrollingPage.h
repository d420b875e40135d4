#pragma once

class QScrollArea;
class QWidget;

// Holds a page of a dialog, as a tab's or a panel's, so that its rows scroll up and down on a screen too
// small for them, where the buttons below it would fall off the screen's edge. Its rows keep their width
// beside the scroll bar, and Tab goes from what is before it to the page's first control.
QScrollArea* ScrollingPage(QWidget* page);
