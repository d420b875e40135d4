#include "foundation/prefs/TypedPreferences.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "platform/settings/Keychain.h"
#include "platform/settings/PreferenceDomain.h"

namespace Common {
namespace {

PreferenceDomain& store()
{
    return PreferenceDomain::application();
}

} // namespace

void CPreferenceBase::reset()
{
    store().remove(m_key);
}

void CPreferenceBase::Synch() const
{
    store().synchronize();
}

bool CPrefBool::value() const
{
    const QVariant stored = store().value(key());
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
    return static_cast<int>(store().integer(key(), m_default));
}

CPrefInt& CPrefInt::operator=(int value)
{
    if (value != this->value())
        store().setValue(key(), value);
    return *this;
}

QString CPrefString::qstring() const
{
    const QVariant stored = store().value(key());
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

std::wstring CEncryptedPrefString::value() const
{
    return Platform::Keychain::read(m_section, m_key).value_or(QString()).toStdWString();
}

CEncryptedPrefString& CEncryptedPrefString::operator=(std::wstring_view value)
{
    using namespace Platform;
    if (value == this->value())
        return *this;
    if (!(value.empty() ? Keychain::remove(m_section, m_key)
                        : Keychain::write(m_section, m_key, ToQString(value))))
        throw std::runtime_error(LocalString("The password could not be saved in the keychain."));
    return *this;
}

} // namespace Common
