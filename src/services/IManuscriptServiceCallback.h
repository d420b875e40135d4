#pragma once

#include "services/IFormatServiceCallback.h"

#include <string_view>

namespace OVServices {

// Receives a manuscript's formatted citations as well as its bibliography.
class IManuscriptServiceCallback : public IFormatServiceCallback {
public:
    virtual void OnBeginCite(std::string_view temporaryCitation) = 0;
    virtual void OnFormatCite(std::string_view text, const TextAttributes& attributes) = 0;
    virtual void OnEndCite() = 0;
};

} // namespace OVServices
