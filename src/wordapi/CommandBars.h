#pragma once

#include "wordapi/Object.h"

#include <functional>
#include <string_view>

// A host of version 14 or older has no ribbon. Its menus and toolbars come from the templates in its list of
// add-ins that are installed: a template is a .dotm package whose part "customUI/commandBars.xml" reads
//
//     <commandBars>
//       <menu caption="Quillmark" tag="Quillmark.MenuBar.QuillmarkMenu">
//         <button caption="Find Citation(s)" macro="QMFindCitations"/>
//         <separator/>
//         <popup caption="Edit Citation(s)"> button, separator, popup </popup>
//       </menu>
//       <toolbar caption="Quillmark"> button, separator, popup, <comboBox tag="..." macro="..."/> </toolbar>
//     </commandBars>
//
// A caption is a string key. Choosing a button runs its macro, as does choosing an item of a combo box. The
// host draws a control again when the add-in changes it.
namespace Office {

enum class ControlType { Button = 1, ComboBox = 4, Popup = 10 };

class CommandBarControl;
using CommandBarControlPtr = Word::Ptr<CommandBarControl>;

class CommandBarControl : public Orvane::IBase {
public:
    virtual ControlType Type() = 0;
    virtual std::wstring Tag() = 0;
    virtual std::wstring Caption() = 0;
    virtual void SetCaption(std::wstring_view caption) = 0;
    virtual bool Enabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // A button's check mark.
    virtual bool State() = 0;
    virtual void SetState(bool down) = 0;
    // Those of a popup, in order; none for the others.
    virtual std::vector<CommandBarControlPtr> Controls() = 0;

    // A combo box's items. Positions count from 1; 0 is none chosen. These fail for other controls.
    virtual void Clear() = 0;
    virtual void AddItem(std::wstring_view text) = 0;
    virtual int ListCount() = 0;
    virtual int ListIndex() = 0;
    virtual void SetListIndex(int index) = 0;
    // The chosen item's.
    virtual std::wstring Text() = 0;
};

class CommandBars : public Orvane::IBase {
public:
    // The first control, in menus and toolbars, that has the tag; null when there is none.
    virtual CommandBarControlPtr FindControl(std::wstring_view tag) = 0;
    // Called, from the event loop, just before a popup's items are shown; an empty function ends that.
    virtual void SetPopupOpeningHandler(std::function<void(const CommandBarControlPtr& popup)> handler) = 0;
};

using CommandBarsPtr = Word::Ptr<CommandBars>;

} // namespace Office

namespace Word {

// A template in the host's list of add-ins, which it keeps from one run to the next.
class AddIn : public Orvane::IBase {
public:
    // Its path.
    virtual std::wstring FullName() = 0;
    virtual bool Installed() = 0;
    virtual void SetInstalled(bool installed) = 0;
    // Takes it out of the list; the file stays.
    virtual void Delete() = 0;
};

using AddInPtr = Ptr<AddIn>;

class AddIns : public Collection<AddIn> {
public:
    using Collection::Item;
    // By path; null when it isn't in the list.
    virtual AddInPtr Item(std::wstring_view fullName) = 0;
    // Puts a template in the list, or finds it there.
    virtual AddInPtr Add(std::wstring_view path, bool install) = 0;
};

using AddInsPtr = Ptr<AddIns>;

} // namespace Word
