#pragma once

#include "desktop/styleeditor/document/StyleEditorDocument.h"

#include <QWidget>

// One page of the style editor. It shows a few settings of the style and writes them back when the window
// leaves it, saves or refreshes the preview. What the user changes in a page's controls marks the document
// edited by itself; a page tells of changes that no control's own signal carries, such as typing in a
// template row that it made after the window began to watch it.
class StylePage : public QWidget {
    Q_OBJECT

public:
    // Fills the controls from the style.
    virtual void LoadData(StyleEditorDocument& document) = 0;
    // Writes the controls into the style; the controls stay as they are.
    virtual void StoreData(StyleEditorDocument& document) = 0;
    // The style was read from its file again, as a revert does: what the page kept of it between loads goes.
    virtual void styleReread() {}

signals:
    void edited();
};
