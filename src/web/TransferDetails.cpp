/*
 * Converts between typed values and the one wide-text map that holds an operation's bag. The
 * narrow overloads widen their key and go through the wide ones, and numbers and addresses become
 * digits stored by the text setter, so a write of any kind ends at the same map assignment. Reads
 * return a status, which Require and RequireNumber turn into a thrown int.
 */
#include "web/TransferDetails.h"

#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Common::UTF8ToWide;

#include <cwchar>

namespace Transfer {

bool ITransferDetails::Has(const wchar_t* key) const
{
    // The text is fetched only for its status, so an entry with empty text counts as present.
    std::wstring value;
    return GetInfo(key, value) == kOK;
}

std::wstring ITransferDetails::Require(const wchar_t* key) const
{
    std::wstring value;
    if (const int status = GetInfo(key, value))
        throw status;
    return value;
}

long ITransferDetails::RequireNumber(const wchar_t* key) const
{
    long value = 0;
    if (const int status = GetInfo(key, &value))
        throw status;
    return value;
}

CBasePtr<ITransferDetails> ITransferDetailsImp::CreateInstance()
{
    return new ITransferDetailsImp;
}

int ITransferDetailsImp::GetInfo(const char* key, std::string& utf8) const
{
    std::wstring value;
    if (const int status = GetInfo(UTF8ToWide(key).c_str(), value))
        return status;
    utf8 = ToUTF8(value);
    return kOK;
}

int ITransferDetailsImp::GetInfo(const wchar_t* key, std::wstring& value) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return kMissingKey;
    value = found->second;
    return kOK;
}

int ITransferDetailsImp::GetInfo(const wchar_t* key, long* value) const
{
    // A present key gives kOK whatever its text: "42" reads as 42, and text that begins with no
    // number as 0.
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return kMissingKey;
    *value = std::wcstol(found->second.c_str(), nullptr, 10);
    return kOK;
}

int ITransferDetailsImp::GetInfo(const wchar_t* key, void** address) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return kMissingKey;
    *address = reinterpret_cast<void*>(std::wcstoull(found->second.c_str(), nullptr, 10));
    return kOK;
}

int ITransferDetailsImp::SetInfo(const char* key, const char* utf8)
{
    return SetInfo(UTF8ToWide(key).c_str(), UTF8ToWide(utf8).c_str());
}

int ITransferDetailsImp::SetInfo(const wchar_t* key, const wchar_t* value)
{
    // Setting a key again replaces the old value, of whatever kind it was.
    m_values[key] = value;
    return kOK;
}

int ITransferDetailsImp::SetInfo(const wchar_t* key, const void* address)
{
    return SetInfo(key, std::to_wstring(reinterpret_cast<std::uintptr_t>(address)).c_str());
}

int ITransferDetailsImp::SetInfo(const wchar_t* key, long value)
{
    return SetInfo(key, std::to_wstring(value).c_str());
}

} // namespace Transfer
