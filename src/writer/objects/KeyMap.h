#pragma once

#include "wordapi/Keys.h"

#include <map>

namespace Writer {

// The keys that run the add-in's commands. They are read from the user's settings when this is made.
class KeyMap : public CBaseObject<Word::KeyBindings> {
public:
    KeyMap();

    Word::TemplatePtr asTemplate();
    // A binding that only tells which of the word processor's own commands a key runs.
    static Word::KeyBindingPtr ownCommand(int keyCode, std::wstring name);

    int Count() override { return static_cast<int>(m_macros.size()); }
    Word::KeyBindingPtr Item(int index) override;
    Word::KeyBindingPtr Key(int keyCode) override;
    Word::KeyBindingPtr Add(std::wstring_view macro, int keyCode) override;

private:
    class Binding;
    class Keeper;

    // Empty for a key that isn't bound.
    std::wstring macroFor(int keyCode) const;

    std::map<int, std::wstring> m_macros;
};

} // namespace Writer
