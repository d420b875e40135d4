#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <typeindex>

// Finds, by its type, an object that another folder has made: the application has one of these, and so has
// each library. This is how a feature reaches what lies above or beside it. To add a group set, say:
//
//     library.providers().find<CGroupController>()->RegisterSet(...);
class Providers {
public:
    static Providers& application();

    // Offers `object`, which is also a QObject, as its `Interface` for as long as it lives.
    template <class Interface, std::derived_from<QObject> Object>
    void provide(Object* object)
    {
        m_entries[typeid(Interface)] = {object, static_cast<Interface*>(object)};
    }

    // Null when nobody offers one.
    template <class Interface>
    Interface* find() const
    {
        const auto found = m_entries.find(typeid(Interface));
        return found != m_entries.end() && found->second.object
                   ? static_cast<Interface*>(found->second.asInterface)
                   : nullptr;
    }

private:
    struct Entry {
        QPointer<QObject> object;
        void* asInterface;
    };

    std::map<std::type_index, Entry> m_entries;
};
