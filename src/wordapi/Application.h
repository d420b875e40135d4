#pragma once

#include "wordapi/CommandBars.h"
#include "wordapi/Constants.h"
#include "wordapi/Object.h"

#include <functional>
#include <string_view>

namespace Word {

struct Options {
    bool AutoFormatAsYouTypeReplaceHyperlinks = true;
};

class Application : public Orvane::IBase {
public:
    // Such as "16.0".
    virtual std::wstring Version() = 0;
    virtual Word::Options& Options() = 0;

    virtual DocumentsPtr Documents() = 0;
    // Both are null while no document is open.
    virtual DocumentPtr ActiveDocument() = 0;
    virtual SelectionPtr Selection() = 0;
    // False for null, a closed document, and a field that is deleted or whose document is closed.
    virtual bool IsObjectValid(const DocumentPtr& document) = 0;
    virtual bool IsObjectValid(const FieldPtr& field) = 0;
    // Called, from the event loop, after another document has become active or one has closed. An empty
    // function ends that.
    virtual void SetDocumentChangeHandler(std::function<void()> handler) = 0;

    // What changes in a document between the two is one undo step. They nest; the outermost gives the name.
    virtual void StartCustomRecord(std::wstring_view name) = 0;
    virtual void EndCustomRecord() = 0;

    // While it is off, nothing is laid out or drawn anew, except by ScreenRefresh.
    virtual bool ScreenUpdating() = 0;
    virtual void SetScreenUpdating(bool on) = 0;
    virtual void ScreenRefresh() = 0;
    virtual Word::Cursor Cursor() = 0;
    virtual void SetCursor(Word::Cursor cursor) = 0;
    // Asks for the active document's window to come to the front.
    virtual void Activate() = 0;
    // Whether the keyboard is in a document's text, with no dialog or menu open.
    virtual bool IsTextInFront() = 0;
    // False in a run from the command line; see AddIn.h.
    virtual bool IsUserPresent() = 0;
    // Returns when the dialog has closed.
    virtual void ShowDialog(Dialog dialog) = 0;
    // Takes away the ribbon that was loaded from that template, if any was.
    virtual void RemoveAddIn(std::wstring_view templatePath) = 0;
    // See CommandBars.h.
    virtual AddInsPtr AddIns() = 0;
    virtual Office::CommandBarsPtr CommandBars() = 0;

    // Key bindings are kept in the Normal template, the only one that can be customized.
    virtual TemplatePtr NormalTemplate() = 0;
    virtual KeyBindingsPtr KeyBindings() = 0;
    // Such as "Ctrl+Shift+A".
    virtual std::wstring KeyString(int keyCode) = 0;
    // What the key does: its binding, else the word processor's own command; null when it does nothing.
    virtual KeyBindingPtr FindKey(int keyCode) = 0;
};

} // namespace Word
