#pragma once

#include <stdexcept>
#include <string>

// A worker's failure, on its way to the main thread. The texts are UTF-8.
class CThreadedTaskException : public std::runtime_error {
public:
    static constexpr int kAborted = 10000;
    // The detail is the whole message.
    static constexpr int kMessageOnly = 10001;

    explicit CThreadedTaskException(int code, const std::string& detail = {});

    int code() const { return m_code; }
    std::wstring GetErrorMessage() const;

private:
    int m_code;
};
