#pragma once

#include "foundation/strings/LocalString.h"

// The add-in's texts have numbers, which are their keys in the string tables. Name them in an enum.
template <class Id, class... Arguments>
std::wstring LoadString(Id id, const Arguments&... arguments)
{
    return wLocalString(std::to_string(static_cast<unsigned>(id)), arguments...);
}

enum class MessageButtons { Ok, OkCancel, AbortRetryCancel, YesNoCancel, YesNo, RetryCancel };

// How a message box or a dialog was closed.
enum class DialogResult {
    IgnoreAll = 132,
    Ignore = 133,
    Ok = 1001,
    Cancel = 1002,
    Abort = 1003,
    Retry = 1004,
    Yes = 1006,
    No = 1007
};

// What follows the first "\r\r" of the text is shown as explanation.
DialogResult InkMessageBox(std::wstring text, MessageButtons buttons = MessageButtons::Ok);

// The name of the active server, which the add-in's windows bear.
class CApplication {
public:
    const std::wstring& GetAppName() const { return m_name; }
    void SetAppName(std::wstring name) { m_name = std::move(name); }

private:
    std::wstring m_name;
};

extern CApplication theApp;
