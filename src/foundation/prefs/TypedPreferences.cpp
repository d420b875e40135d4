/*
 * Reads and writes typed settings through the application's store, or through an overlay that a
 * scope puts in front of it. Writes go to the overlay while there is one; reads go there only for
 * the keys that it contains, and otherwise fall through to the application. An assignment first
 * compares with what a read gives, so setting a value that already holds, be it only the default,
 * stores nothing.
 */
#include "foundation/prefs/TypedPreferences.h"

#include "foundation/text/QtText.h"
#include "platform/settings/PreferenceDomain.h"

#include <atomic>

namespace Common {
namespace {

// One pointer for the whole process: an overlay set up on one thread redirects the settings on all
// of them.
std::atomic<PreferenceDomain*> g_overlay = nullptr;

PreferenceDomain& store()
{
    // Loaded once, so that the test and the use see the same overlay even if another thread
    // changes the pointer in between.
    PreferenceDomain* overlay = g_overlay;
    return overlay ? *overlay : PreferenceDomain::application();
}

PreferenceDomain& storeOf(const char* key)
{
    PreferenceDomain* overlay = g_overlay;
    return overlay && overlay->contains(key) ? *overlay : PreferenceDomain::application();
}

} // namespace

// The exchange yields the overlay in force until now, which the destructor puts back. Nested
// overlays must therefore end in the reverse order of their making, and `own` must outlive this
// object, which keeps only its address.
ScopedPreferenceOverlay::ScopedPreferenceOverlay(PreferenceDomain& own) : m_previous(g_overlay.exchange(&own))
{
}

ScopedPreferenceOverlay::~ScopedPreferenceOverlay()
{
    g_overlay = m_previous;
}

void CPreferenceBase::reset()
{
    store().remove(m_key);
}

void CPreferenceBase::Synch() const
{
    if (PreferenceDomain* overlay = g_overlay)
        overlay->synchronize();
    PreferenceDomain::application().synchronize();
}

bool CPrefBool::value() const
{
    const QVariant stored = storeOf(key()).value(key());
    // Any stored text other than "1" reads as false, not as the default.
    return stored.typeId() == QMetaType::QString ? stored.toString() == u"1" : m_default;
}

CPrefBool& CPrefBool::operator=(bool value)
{
    if (value != this->value())
        store().setValue(key(), value ? "1" : "0");
    return *this;
}

int CPrefInt::value() const
{
    return static_cast<int>(storeOf(key()).integer(key(), m_default));
}

CPrefInt& CPrefInt::operator=(int value)
{
    if (value != this->value())
        store().setValue(key(), value);
    return *this;
}

QString CPrefString::qstring() const
{
    const QVariant stored = storeOf(key()).value(key());
    // A stored empty text counts as set and is returned as it is. A computed default is worked out
    // anew on each read that needs it.
    return stored.typeId() == QMetaType::QString ? stored.toString() : ToQString(defaultValue());
}

CPrefString& CPrefString::operator=(const QString& value)
{
    if (value != qstring())
        store().setValue(key(), value);
    return *this;
}

CPrefString& CPrefString::operator=(std::wstring_view value)
{
    return *this = ToQString(value);
}

void CPrefString::setAside(std::wstring_view value)
{
    if (const QString text = ToQString(value); text != qstring())
        store().setValuesAside({{key(), text}});
}

std::vector<std::wstring> CPrefStringList::value() const
{
    std::vector<std::wstring> texts;
    for (const QString& text : storeOf(key()).strings(key()))
        texts.push_back(text.toStdWString());
    return texts;
}

CPrefStringList& CPrefStringList::operator=(const std::vector<std::wstring>& value)
{
    QStringList texts;
    for (const std::wstring& text : value)
        texts << ToQString(text);
    if (value != this->value())
        store().setValue(key(), texts);
    return *this;
}

} // namespace Common
