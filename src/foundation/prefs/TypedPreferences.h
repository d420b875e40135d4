#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// A setting of the application's PreferenceDomain, read and assigned like a variable. It holds only its key
// and default, so it always agrees with the store, serves any thread, and is ready before main:
//
//     inline constinit Common::CPrefBool bShowHints{"ShowHints", true};
namespace Platform {
class PreferenceDomain;
}

namespace Common {

// For a program that shares the application's settings but must not change them. While this lives, typed
// settings are written to `own`, and read from there where it has them.
class ScopedPreferenceOverlay {
public:
    explicit ScopedPreferenceOverlay(Platform::PreferenceDomain& own);
    ~ScopedPreferenceOverlay();
    ScopedPreferenceOverlay(const ScopedPreferenceOverlay&) = delete;
    ScopedPreferenceOverlay& operator=(const ScopedPreferenceOverlay&) = delete;

private:
    Platform::PreferenceDomain* m_previous;
};

class CPreferenceBase {
public:
    CPreferenceBase(const CPreferenceBase&) = delete;
    CPreferenceBase& operator=(const CPreferenceBase&) = delete;

    const char* key() const { return m_key; }
    // Back to the default.
    void reset();
    // Takes up at once what another process has just changed.
    void Synch() const;

protected:
    constexpr explicit CPreferenceBase(const char* key) : m_key(key) {}

private:
    const char* m_key;
};

// Stored as the text "1" or "0". A value of another type reads as the default.
class CPrefBool : public CPreferenceBase {
public:
    constexpr CPrefBool(const char* key, bool fallback) : CPreferenceBase(key), m_default(fallback) {}

    bool value() const;
    bool defaultValue() const { return m_default; }
    operator bool() const { return value(); }
    CPrefBool& operator=(bool value);

private:
    bool m_default;
};

class CPrefInt : public CPreferenceBase {
public:
    constexpr CPrefInt(const char* key, int fallback) : CPreferenceBase(key), m_default(fallback) {}

    int value() const;
    int defaultValue() const { return m_default; }
    operator int() const { return value(); }
    CPrefInt& operator=(int value);

private:
    int m_default;
};

class CPrefString : public CPreferenceBase {
public:
    using ComputeDefault = std::wstring (*)();

    constexpr CPrefString(const char* key, const wchar_t* fallback = L"")
        : CPreferenceBase(key), m_default(fallback)
    {
    }
    constexpr CPrefString(const char* key, ComputeDefault fallback)
        : CPreferenceBase(key), m_computeDefault(fallback)
    {
    }

    std::wstring value() const { return qstring().toStdWString(); }
    std::string utf8() const { return qstring().toStdString(); }
    QString qstring() const;
    std::wstring defaultValue() const { return m_computeDefault ? m_computeDefault() : m_default; }
    operator std::wstring() const { return value(); }
    CPrefString& operator=(const QString& value);
    CPrefString& operator=(std::wstring_view value);
    // As assigning, but the caller doesn't wait for the disk (PreferenceDomain::setValuesAside).
    void setAside(std::wstring_view value);

private:
    const wchar_t* m_default = nullptr;
    ComputeDefault m_computeDefault = nullptr;
};

// Empty until it is set.
class CPrefStringList : public CPreferenceBase {
public:
    constexpr explicit CPrefStringList(const char* key) : CPreferenceBase(key) {}

    std::vector<std::wstring> value() const;
    CPrefStringList& operator=(const std::vector<std::wstring>& value);
};

} // namespace Common
