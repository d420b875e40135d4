/*
 * Keeps the user's macro keys in a map from key code to macro name. The map is filled from an INI
 * file on construction and written back only when the object from asTemplate() is saved; until
 * then changes live in memory. Binding objects hold just a key code and look it up in the shared
 * map, so a change made through one shows in the others.
 */
#include "writer/objects/KeyMap.h"

#include "platform/Folders.h"
#include "writer/docx/FileError.h"
#include "writer/objects/Failures.h"

#include <QSettings>

namespace Writer {

namespace {

QSettings storedKeys()
{
    return {Platform::Folders::configuration() + "/qmwrite-keys.conf", QSettings::IniFormat};
}

// Stands apart from the map, so there is nothing to rebind or clear, and both throw.
class OwnCommand : public CBaseObject<Word::KeyBinding> {
public:
    OwnCommand(int keyCode, std::wstring name) : m_keyCode(keyCode), m_name(std::move(name)) {}

    Word::KeyCategory KeyCategory() override { return Word::KeyCategory::Command; }
    std::wstring Command() override { return m_name; }
    int KeyCode() override { return m_keyCode; }
    void Rebind(std::wstring_view) override { ThrowInvalidArgument(); }
    void Clear() override { ThrowInvalidArgument(); }

private:
    int m_keyCode;
    std::wstring m_name;
};

} // namespace

// It keeps the map alive. Once its key is cleared, Command() is empty, and Rebind() binds the key
// again.
class KeyMap::Binding : public CBaseObject<Word::KeyBinding> {
public:
    Binding(KeyMap* keys, int keyCode) : m_keys(keys), m_keyCode(keyCode) {}

    Word::KeyCategory KeyCategory() override { return Word::KeyCategory::Macro; }
    std::wstring Command() override { return m_keys->macroFor(m_keyCode); }
    int KeyCode() override { return m_keyCode; }
    void Rebind(std::wstring_view macro) override { m_keys->Add(macro, m_keyCode); }
    void Clear() override { m_keys->m_macros.erase(m_keyCode); }

private:
    CBasePtr<KeyMap> m_keys;
    int m_keyCode;
};

class KeyMap::Keeper : public CBaseObject<Word::Template> {
public:
    explicit Keeper(KeyMap* keys) : m_keys(keys) {}

    void Save() override
    {
        QSettings settings = storedKeys();
        // Without this, keys cleared since the last save would stay in the file and return at the
        // next start.
        settings.clear();
        for (const auto& [keyCode, macro] : m_keys->m_macros)
            settings.setValue(QString::number(keyCode), QString::fromStdWString(macro));
        // Writes at once, so that the status below tells whether writing worked.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            ThrowFileError("IDS_WRITER_KEYS_NOT_SAVED");
    }

private:
    CBasePtr<KeyMap> m_keys;
};

KeyMap::KeyMap()
{
    const QSettings settings = storedKeys();
    for (const QString& key : settings.childKeys()) {
        // toInt() gives 0 for a name that isn't a number, so such entries are skipped, in line
        // with the codes Add() accepts.
        if (const int keyCode = key.toInt(); keyCode > 0)
            m_macros[keyCode] = settings.value(key).toString().toStdWString();
    }
}

std::wstring KeyMap::macroFor(int keyCode) const
{
    const auto found = m_macros.find(keyCode);
    return found == m_macros.end() ? L"" : found->second;
}

Word::TemplatePtr KeyMap::asTemplate()
{
    return new Keeper(this);
}

Word::KeyBindingPtr KeyMap::ownCommand(int keyCode, std::wstring name)
{
    return new OwnCommand(keyCode, std::move(name));
}

Word::KeyBindingPtr KeyMap::Item(int index)
{
    // Items come in ascending order of key code, so an index can mean another key after one is
    // added or cleared.
    return Key(std::next(m_macros.begin(), CheckedIndex(index, Count()))->first);
}

Word::KeyBindingPtr KeyMap::Key(int keyCode)
{
    return m_macros.contains(keyCode) ? new Binding(this, keyCode) : nullptr;
}

Word::KeyBindingPtr KeyMap::Add(std::wstring_view macro, int keyCode)
{
    if (macro.empty() || keyCode <= 0)
        ThrowInvalidArgument();
    // Replaces the macro of a key that is already bound.
    m_macros[keyCode] = macro;
    return Key(keyCode);
}

} // namespace Writer
