// What programs and tests need under the thread sanitizer (PRESET=tsan), which Debian's Qt isn't built with.

#ifdef QUILLMARK_TSAN_OPTIONS

#include <QThreadPool>

#include <cstdarg>
#include <functional>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>
#include <sys/types.h>

namespace {

template <class Function>
Function systems(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A slot that is called on the thread that takes it, after what the giving thread did before it gave it.
class HandedSlot : public QtPrivate::QSlotObjectBase {
public:
    explicit HandedSlot(QtPrivate::QSlotObjectBase* slot) : QSlotObjectBase(&impl), m_slot(slot)
    {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** arguments, bool* result)
    {
        auto* handed = static_cast<HandedSlot*>(self);
        switch (which) {
        case Call:
            __tsan_acquire(handed);
            handed->m_slot->call(receiver, arguments);
            __tsan_release(handed); // A blocking call's caller goes on, and may free the slot, after it.
            break;
        case Compare: *result = handed->m_slot->compare(arguments); break;
        case Destroy:
            __tsan_acquire(handed);
            handed->m_slot->destroyIfLastRef();
            delete handed;
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_slot;
};

} // namespace

// The sanitizer's options before those of TSAN_OPTIONS, which the tests pass on to what they start.
extern "C" const char* __tsan_default_options()
{
    return QUILLMARK_TSAN_OPTIONS;
}

// The sanitizer's own clone() stops the process at the first program that QProcess starts. The child that
// QProcess makes runs nothing of ours before it runs the program, so it needs none of the sanitizer's care:
// this clone(), which takes the place of the sanitizer's, goes straight to the system's.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    auto* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto system = systems<Clone>("clone");
    return system(function, stack, flags, argument, parentTid, tls, childTid);
}

// Qt hands work to a pool's thread, calls to another thread's objects, and the end of a pool's work to who
// waits for it, under locks that the sanitizer can't see. These take the place of Qt's own for our code, and
// tell it that the taking follows the giving.
void QThreadPool::start(std::function<void()> work, int priority)
{
    // Too large for the function's own room, so it stays where it is made while Qt moves the function.
    struct Handed {
        QThreadPool* pool;
        std::function<void()> work;
        void operator()()
        {
            __tsan_acquire(this);
            work();
            __tsan_release(pool);
        }
    };
    using Start = void (*)(QThreadPool*, std::function<void()>*, int);
    static const auto system = systems<Start>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    std::function<void()> handed = Handed{this, std::move(work)};
    __tsan_release(handed.target<Handed>());
    system(this, &handed, priority);
}

bool QThreadPool::waitForDone(int milliseconds)
{
    using Wait = bool (*)(QThreadPool*, int);
    static const auto system = systems<Wait>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = system(this, milliseconds);
    __tsan_acquire(this);
    return done;
}

// A pool of one's own waits for its work as it goes.
void destroyPool(QThreadPool* pool) asm("_ZN11QThreadPoolD1Ev");
void destroyPool(QThreadPool* pool)
{
    using Destroy = void (*)(QThreadPool*);
    static const auto system = systems<Destroy>("_ZN11QThreadPoolD1Ev");
    system(pool);
    __tsan_acquire(pool);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* result)
{
    using Invoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const auto system = systems<Invoke>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    return system(object, new HandedSlot(slot), type, result);
}

#endif
