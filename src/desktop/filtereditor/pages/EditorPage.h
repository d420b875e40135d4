#pragma once

#include "desktop/filtereditor/document/FilterEditorDocument.h"

#include <QWidget>

// One page of the editor window. It shows a few settings of the document and writes them back when the
// window leaves it or saves. What the user changes in a page's controls marks the document edited by itself;
// a page marks it for what happens in its lists.
class EditorPage : public QWidget {
public:
    using Parameter = Quillmark::FilterParameter;

    // Fills the controls from the document.
    virtual void LoadData(FilterEditorDocument& document) = 0;
    // Writes the controls into the document.
    virtual void StoreData(FilterEditorDocument& document) = 0;
};
