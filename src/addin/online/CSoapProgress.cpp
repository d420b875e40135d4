/*
 * Registers a maker of progress objects, each of which turns the number of a call into a text,
 * shows it on the meter and keeps it for StatusMessage.
 */
#include "addin/online/CSoapProgress.h"

#include "foundation/text/Utf8.h"

namespace {

struct Status {
    int callId;
    int text;
};

// The online library's calls, then journal matching's: signing in, refreshing the sign-in, sending the
// citations, asking for the recommendations.
constexpr Status kStatuses[] = {
    {2, 25088}, {3, 25094},  {5, 25089},  {6, 25090},  {7, 25091},  {8, 25092},
    {9, 25092}, {10, 25093}, {12, 25094}, {13, 25094}, {14, 25086}, {15, 25087},
};

} // namespace

void CSoapProgress::Install(bool installed)
{
    if (installed)
        ISoapProgress::SetMaker([] { return CBasePtr<ISoapProgress>(new CSoapProgress); });
    else
        ISoapProgress::SetMaker(nullptr);
}

CSoapProgress::CSoapProgress() : m_waiting(std::wstring()) {}

void CSoapProgress::SetStatusMessage(int callId)
{
    // A number that the table lacks, such as 4 or 11, leaves the text of the call before on the
    // meter and in m_message.
    for (const Status& status : kStatuses) {
        if (status.callId == callId) {
            m_message = LoadString(status.text);
            WTProgress::Begin(m_message);
        }
    }
}

bool CSoapProgress::HandleEvents()
{
    return m_waiting.serve();
}

std::string CSoapProgress::StatusMessage() const
{
    return Common::ToUTF8(m_message);
}
