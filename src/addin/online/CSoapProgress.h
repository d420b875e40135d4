#pragma once

#include "addin/document/WTProgress.h"
#include "web/SoapProgress.h"

// The progress of one operation of the online library or of journal matching: the add-in's meter, which
// shows the text of the call under way, and whose Cancel ends it.
class CSoapProgress final : public CBaseObject<ISoapProgress> {
public:
    // Makes the add-in's operations report so; none once it is given false, as the session ends.
    static void Install(bool installed);

    CSoapProgress();

    void SetStatusMessage(int callId) override;
    bool HandleEvents() override;
    std::string StatusMessage() const override;

private:
    WTProgress::Waiting m_waiting;
    std::wstring m_message;
};
