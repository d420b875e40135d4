#include "addin/messages/Failures.h"

#include "addin/messages/InkMessageBox.h"
#include "foundation/strings/LocalString.h"

namespace {

enum class Text { UnexpectedFailure = 22043, OperationFailed = 64002, OutOfMemory = 64003 };

// Of the exception that is being handled; empty when there is nothing to tell.
std::wstring currentFailure()
{
    try {
        throw;
    } catch (const CUserException&) {
        return {};
    } catch (const std::bad_alloc&) {
        return LoadString(Text::OutOfMemory);
    } catch (const std::logic_error&) {
        return LoadString(Text::UnexpectedFailure);
    } catch (const std::exception& failure) {
        return *failure.what() ? Common::UTF8ToWide(failure.what()) : LoadString(Text::OperationFailed);
    } catch (int status) {
        // A status that a lower layer gave up with, as the transfer details do for a value they lack.
        return wLocalString("IDS_ADDIN_FAILED_WITH_STATUS", status);
    } catch (short status) {
        return wLocalString("IDS_ADDIN_FAILED_WITH_STATUS", status);
    } catch (...) {
        return LoadString(Text::UnexpectedFailure);
    }
}

} // namespace

void RefuseCommand(std::wstring text)
{
    InkMessageBox(std::move(text));
    throw CUserException();
}

bool RunGuarded(const std::function<void()>& action) noexcept
{
    try {
        try {
            action();
            return true;
        } catch (...) {
            if (std::wstring text = currentFailure(); !text.empty())
                InkMessageBox(std::move(text));
        }
    } catch (...) {
        // There is no way left to tell the user.
    }
    return false;
}
