#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Orvane {

// Root of every interface that crosses a module boundary. The count is not atomic: an object is
// used by one thread at a time.
class IBase {
public:
    virtual ~IBase() = default;
    virtual std::int64_t AddRef() = 0;
    virtual std::int64_t Release() = 0;
};

// Owns one reference to a counted object.
template <class T>
class CBasePtr {
public:
    CBasePtr() = default;
    CBasePtr(std::nullptr_t) {}
    CBasePtr(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    CBasePtr(const CBasePtr& other) : CBasePtr(other.m_object) {}
    CBasePtr(CBasePtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    CBasePtr(const CBasePtr<U>& other) : CBasePtr(other.get())
    {
    }
    ~CBasePtr()
    {
        if (m_object)
            m_object->Release();
    }

    CBasePtr& operator=(CBasePtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const CBasePtr&) const = default;

private:
    T* m_object = nullptr;
};

// Gives an interface its count: `class RecordList : public CBaseObject<IRecordList>`.
// Make instances with CreateInstance.
template <class Interface>
class CBaseObject : public Interface {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    std::int64_t AddRef() override { return ++m_count; }
    std::int64_t Release() override
    {
        const std::int64_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }

private:
    std::int64_t m_count = 0;
};

template <class T, class... Args>
CBasePtr<T> CreateInstance(Args&&... args)
{
    return new T(std::forward<Args>(args)...);
}

} // namespace Orvane

using Orvane::CBaseObject;
using Orvane::CBasePtr;
using Orvane::CreateInstance;
