#pragma once

#include "wordapi/Object.h"

#include <string_view>

// An add-in describes its tab and its part of the text's context menu in a ribbon template, an XML file:
//
//     <ribbon onLoad="QMOnLoadRibbon">
//       <tab id="QM.Tab" tag="ActiveServer" getLabel="QMGetLabel" getVisible="QMGetVisible">
//         <group id="QM.Citations" label="Citations">
//           <button id="QM.Find" tag="FindCitations" label="Insert Citation" image="edit-find" size="large"
//                   screentip="..." getEnabled="QMGetButtonEnabled" onAction="QMOnButtonPressed"/>
//           <menu id="QM.Convert" label="Convert"> button, checkBox, separator, menu </menu>
//           <checkBox id="..." label="..." getPressed="..." onAction="..."/>
//           <dropDown id="QM.StyleList" label="Style:" getItemCount="..." getItemLabel="..."
//                     getSelectedItemIndex="..." onAction="..."/>
//         </group>
//       </tab>
//       <contextMenu> button, checkBox, separator, menu </contextMenu>
//     </ribbon>
//
// Any control may have label, screentip (both are string keys), image (as LoadIcon takes it), and the
// callbacks getLabel, getScreentip, getVisible and getEnabled. A large control fills the height of its
// group; the others stand in columns of three.
//
// A callback is a function that the add-in exports under that name. The ribbon asks again after
// InvalidateControl, and when another document becomes active; a menu asks whenever it opens.
namespace Office {

class IRibbonControl : public Orvane::IBase {
public:
    virtual std::wstring Id() = 0;
    // The active document's window; null when there is none.
    virtual Word::WindowPtr Context() = 0;
    virtual std::wstring Tag() = 0;
};

// Both return at once; the callbacks are asked later, from the event loop.
class IRibbonUI : public Orvane::IBase {
public:
    virtual void InvalidateControl(std::wstring_view id) = 0;
};

// No exception may leave a callback. What it doesn't set keeps its default: the template's text, visible,
// enabled, not pressed, no items, none selected.
using OnLoad = void(IRibbonUI* ribbon);
using GetFlag = void(IRibbonControl* control, bool* value);        // getVisible, getEnabled, getPressed
using GetText = void(IRibbonControl* control, std::wstring* text); // getLabel, getScreentip
using GetNumber = void(IRibbonControl* control, int* number);      // getItemCount, getSelectedItemIndex
using GetItemLabel = void(IRibbonControl* control, int index, std::wstring* label); // Items count from 0.
using OnAction = void(IRibbonControl* control);                // Of a button or checkBox.
using OnSelectItem = void(IRibbonControl* control, int index); // A dropDown's onAction.

} // namespace Office
