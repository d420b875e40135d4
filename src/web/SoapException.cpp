#include "web/SoapException.h"

#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Common::UTF8ToWide;

std::wstring CSoapException::GetErrorMessage() const
{
    if (m_code == kFault)
        return UTF8ToWide(m_description);
    return L"Soap error: " + std::to_wstring(m_code) + L"\r" + UTF8ToWide(m_description);
}

bool CSoapException::IsAuthorizationFailure() const
{
    return m_code == kFault &&
           (m_faultCode.find("Server.Authorization.InvalidSession") != std::string::npos ||
            m_faultCode.find("Server.Authorization.InvalidLogin") != std::string::npos);
}

void FailSoapError(int code, const char* faultCode, const char* description)
{
    if (code != 0)
        throw CSoapException(code, faultCode ? faultCode : "", description ? description : "");
}
