#include "web/SoapProgress.h"

#include "foundation/strings/LocalString.h"

#include <map>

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
// One for each thread that waits for calls, since a count is used by one thread at a time.
thread_local CSoapProgress* gCurrent = nullptr;
std::string gLastStatus = "Syncing...";
ISoapProgress::Maker gMaker;

class CSoapProgress : public CBaseObject<ISoapProgress> {
public:
    explicit CSoapProgress(OVServices::IProgress* progress) : m_progress(progress) { gCurrent = this; }
    ~CSoapProgress() override { gCurrent = nullptr; }

    void SetStatusMessage(int callId) override
    {
        for (const Status& status : kStatuses)
            if (callId >= status.first && callId <= status.last)
                gLastStatus = Common::LocalString(status.text);
        if (m_progress)
            m_progress->BeginProgress(0, 0, gLastStatus);
    }

    bool HandleEvents() override { return !m_progress || m_progress->IncrementProgress(); }
    std::string StatusMessage() const override { return gLastStatus; }

private:
    CBasePtr<OVServices::IProgress> m_progress;
};

} // namespace

CBasePtr<ISoapProgress> ISoapProgress::CreateInstance(OVServices::IProgress* progress)
{
    if (gCurrent)
        return gCurrent;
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
