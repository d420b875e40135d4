#pragma once

class QAbstractItemView;

// Keeps a list of topics, beside the pages that they open, as wide as its rows' names and the scroll bar that
// a short screen gives it, so that on a small screen or at a large font the pages give up their width first
// and no topic's name is cut short. Call once its rows are there, expanded.
void KeepRowsWhole(QAbstractItemView& topics);
