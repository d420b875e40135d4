#include "web/SoapProgress.h"

#include "foundation/strings/LocalString.h"

#include <map>
#include <mutex>
#include <thread>

namespace {

struct Status {
    int first, last;
    const char* text;
};

constexpr Status kStatuses[] = {
    {12, 13, "Authorizing..."},
    {14, 14, "Adding Citations..."},
    {15, 15, "Retrieving Account Information..."},
    {17, 17, "Retrieving Account Information..."},
    {18, 19, "Retrieving Updates..."},
    {20, 29, "Sending Updates..."},
    {30, 31, "Retrieving Updates..."},
    {32, 35, "Sending Updates..."},
    {36, 38, "Retrieving Account Information..."},
    {39, 39, "Sharing..."},
    {40, 40, "Retrieving Account Information..."},
    {41, 43, "Sharing..."},
    {44, 44, "Retrieving Account Information..."},
    {45, 45, "Sharing..."},
    {46, 46, "Retrieving Account Information..."},
    {47, 47, "Sharing..."},
    {48, 48, "Retrieving Activity Feed..."},
    {49, 49, "Sharing..."},
};

class CSoapProgress;
// One for each thread that waits for calls, by the thread that made it. A call made on one thread may end
// on another, as one made for a worker does, and the maker's next calls may share it meanwhile: so the
// last release, wherever it comes, takes it from its maker's place, and its count changes under the lock.
std::recursive_mutex gSharing;
std::map<std::thread::id, CSoapProgress*> gShared;
// The last status text, which every progress object shows; calls on any thread set and read it.
std::mutex gStatusLock;
std::string gLastStatus = "Syncing...";
ISoapProgress::Maker gMaker;

class CSoapProgress : public CBaseObject<ISoapProgress> {
public:
    explicit CSoapProgress(OVServices::IProgress* progress)
        : m_maker(std::this_thread::get_id()), m_progress(progress)
    {
        gShared[m_maker] = this;
    }
    // Under gSharing, from the last release.
    ~CSoapProgress() override
    {
        if (const auto place = gShared.find(m_maker); place != gShared.end() && place->second == this)
            gShared.erase(place);
    }

    std::int64_t AddRef() override
    {
        std::lock_guard hold(gSharing);
        return CBaseObject::AddRef();
    }
    std::int64_t Release() override
    {
        std::lock_guard hold(gSharing);
        return CBaseObject::Release();
    }

    void SetStatusMessage(int callId) override
    {
        std::string shown;
        {
            std::lock_guard hold(gStatusLock);
            for (const Status& status : kStatuses)
                if (callId >= status.first && callId <= status.last)
                    gLastStatus = Common::LocalString(status.text);
            shown = gLastStatus;
        }
        if (m_progress)
            m_progress->BeginProgress(0, 0, shown);
    }

    bool HandleEvents() override { return !m_progress || m_progress->IncrementProgress(); }
    std::string StatusMessage() const override
    {
        std::lock_guard hold(gStatusLock);
        return gLastStatus;
    }

private:
    std::thread::id m_maker;
    CBasePtr<OVServices::IProgress> m_progress;
};

} // namespace

CBasePtr<ISoapProgress> ISoapProgress::CreateInstance(OVServices::IProgress* progress)
{
    // The reference is taken under the lock, so that a release elsewhere can't end the one found meanwhile.
    std::lock_guard hold(gSharing);
    if (const auto shared = gShared.find(std::this_thread::get_id()); shared != gShared.end())
        return shared->second;
    return new CSoapProgress(progress);
}

void ISoapProgress::SetMaker(Maker maker)
{
    gMaker = std::move(maker);
}

CBasePtr<ISoapProgress> ISoapProgress::MakeForOperation()
{
    return gMaker ? gMaker() : nullptr;
}
