/*
 * Builds the message from code and detail: 5 with "Disk full" gives "Error: 5", a carriage return,
 * then "Disk full".
 */
#include "desktop/shell/threads/CThreadedTaskException.h"

#include "foundation/text/Utf8.h"

CThreadedTaskException::CThreadedTaskException(int code, const std::string& detail)
    : std::runtime_error(code == kMessageOnly ? detail : "Error: " + std::to_string(code) + '\r' + detail),
      m_code(code)
{
}

std::wstring CThreadedTaskException::GetErrorMessage() const
{
    return Common::UTF8ToWide(what());
}
