#pragma once

#include <string>

enum class AlertButton { Default = 1, Alternate = 0, Other = -1 };

// An application-modal alert with up to three buttons; an empty title leaves its button out, and none gives
// "OK". A title other than the application's name heads the message.
AlertButton QMBasicAlert(const std::wstring& title, const std::wstring& message,
                         const std::wstring& defaultButton = {}, const std::wstring& alternateButton = {},
                         const std::wstring& otherButton = {});
