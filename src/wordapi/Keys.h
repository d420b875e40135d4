#pragma once

#include "wordapi/Object.h"

#include <QKeyCombination>

#include <string_view>

namespace Word {

// A key code is a virtual key ('A' to 'Z', '0' to '9', or one of the table below) with these added.
inline constexpr int kKeyCommand = 0x100; // The Meta key.
inline constexpr int kKeyShift = 0x200;
inline constexpr int kKeyOption = 0x800; // The Alt key.
inline constexpr int kKeyControl = 0x1000;
inline constexpr int kVirtualKeyMask = 0xFF;

constexpr int BuildKeyCode(int virtualKey, int modifiers)
{
    return virtualKey | modifiers;
}

// `count` keys that follow each other in both numberings.
struct VirtualKeys {
    int first;
    Qt::Key firstInQt;
    int count = 1;
};

inline constexpr VirtualKeys kVirtualKeys[] = {
    {'A', Qt::Key_A, 26},        {'0', Qt::Key_0, 10},      {0x70, Qt::Key_F1, 16},
    {0x09, Qt::Key_Tab},         {0x0D, Qt::Key_Return},    {0x20, Qt::Key_Space},
    {0x21, Qt::Key_PageUp},      {0x22, Qt::Key_PageDown},  {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},        {0x2D, Qt::Key_Insert},    {0x2E, Qt::Key_Delete},
    {0x6A, Qt::Key_Asterisk},    {0x6B, Qt::Key_Plus},      {0xBA, Qt::Key_Semicolon},
    {0xBB, Qt::Key_Equal},       {0xBC, Qt::Key_Comma},     {0xBD, Qt::Key_Minus},
    {0xBE, Qt::Key_Period},      {0xBF, Qt::Key_Slash},     {0xC0, Qt::Key_QuoteLeft},
    {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight},
    {0xDE, Qt::Key_Apostrophe},
};

// With Shift held, a key is reported by what it types: Shift+1 as "!". These are read as the key that
// types them on the common layout, so that Control+Shift+1 is Control, Shift and 1.
inline constexpr std::pair<Qt::Key, int> kShiftedKeys[] = {
    {Qt::Key_Exclam, '1'},      {Qt::Key_At, '2'},         {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},      {Qt::Key_Percent, '5'},    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},   {Qt::Key_ParenLeft, '9'},  {Qt::Key_ParenRight, '0'},
    {Qt::Key_Underscore, 0xBD}, {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Bar, 0xDC},        {Qt::Key_Colon, 0xBA},     {Qt::Key_QuoteDbl, 0xDE},
    {Qt::Key_Less, 0xBC},       {Qt::Key_Greater, 0xBE},   {Qt::Key_Question, 0xBF},
    {Qt::Key_AsciiTilde, 0xC0},
};

inline constexpr std::pair<int, Qt::KeyboardModifier> kKeyModifiers[] = {
    {kKeyCommand, Qt::MetaModifier},
    {kKeyShift, Qt::ShiftModifier},
    {kKeyOption, Qt::AltModifier},
    {kKeyControl, Qt::ControlModifier},
};

// 0 for a key that has no code.
constexpr int KeyCodeOf(QKeyCombination pressed)
{
    int modifiers = 0;
    for (const auto& [bit, modifier] : kKeyModifiers)
        modifiers |= pressed.keyboardModifiers().testFlag(modifier) ? bit : 0;
    for (const VirtualKeys& keys : kVirtualKeys) {
        if (const int offset = pressed.key() - keys.firstInQt; offset >= 0 && offset < keys.count)
            return BuildKeyCode(keys.first + offset, modifiers);
    }
    for (const auto& [shifted, key] : kShiftedKeys) {
        if ((modifiers & kKeyShift) != 0 && pressed.key() == shifted)
            return BuildKeyCode(key, modifiers);
    }
    return 0;
}

// Its key is Qt::Key_unknown for a code that names none.
constexpr QKeyCombination KeyCombinationOf(int keyCode)
{
    Qt::KeyboardModifiers modifiers;
    for (const auto& [bit, modifier] : kKeyModifiers)
        modifiers.setFlag(modifier, keyCode & bit);
    for (const VirtualKeys& keys : kVirtualKeys) {
        if (const int offset = (keyCode & kVirtualKeyMask) - keys.first; offset >= 0 && offset < keys.count)
            return QKeyCombination(modifiers, static_cast<Qt::Key>(keys.firstInQt + offset));
    }
    return {};
}

// A macro is a command that the add-in exports, such as "QMFindCitations".
enum class KeyCategory { Command = 1, Macro = 2 };

class KeyBinding : public Orvane::IBase {
public:
    virtual Word::KeyCategory KeyCategory() = 0;
    virtual std::wstring Command() = 0;
    virtual int KeyCode() = 0;
    virtual void Rebind(std::wstring_view macro) = 0;
    virtual void Clear() = 0;
};

// The keys that run macros. They hold over the word processor's own shortcuts.
class KeyBindings : public Collection<KeyBinding> {
public:
    // Null for a key that isn't bound.
    virtual KeyBindingPtr Key(int keyCode) = 0;
    virtual KeyBindingPtr Add(std::wstring_view macro, int keyCode) = 0;
};

class Template : public Orvane::IBase {
public:
    // Keeps the key bindings for later runs.
    virtual void Save() = 0;
};

} // namespace Word
