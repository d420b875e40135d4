#pragma once

// Work that must stay on the main thread but not block it, done in slices of a few milliseconds.
// No slice runs during a long operation that holds commands back, nor inside a slice of the same task.
class CIdleTask {
public:
    CIdleTask() = default;
    CIdleTask(const CIdleTask&) = delete;
    CIdleTask& operator=(const CIdleTask&) = delete;
    virtual ~CIdleTask();

    // Does one slice. True asks for the next at once; false parks the task until something has happened in
    // the application, which in an idle one may be never: call StartIdling when what you wait for arrives.
    // A task may stop or destroy itself here. One that throws is reported and stopped.
    virtual bool OnIdleTask() = 0;
    // A priority task goes before the others for as long as it has work.
    virtual bool IsPriority() const { return false; }
    // Whether a parked task waits for work elsewhere, on the pool say, whose end starts it again. The
    // application counts as busy meanwhile, without giving the task turns.
    virtual bool IsWaiting() const { return false; }

    void StartIdling();
    void StopIdling();
};
