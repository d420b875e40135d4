#pragma once

#include "engine/core/RecordDraft.h"
#include "foundation/failure/StatusError.h"

#include <functional>

// What all readers of references share.
namespace Engine {

// Gets each record as it is read, and how many bytes of the text have been. What it throws ends the reading.
using RecordReceiver = std::function<void(RecordDraft&& record, std::size_t bytesRead)>;

// Why a text can't be read, in words for the user.
class TranslationError : public StatusError {
public:
    explicit TranslationError(std::wstring message, Status status = Status::ConversionError)
        : StatusError(status), m_message(std::move(message))
    {
    }

    const std::wstring& message() const { return m_message; }

private:
    std::wstring m_message;
};

} // namespace Engine
