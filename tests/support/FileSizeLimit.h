#pragma once

#include <sys/resource.h>

// As a disk that fills up: no file that this process writes grows beyond `bytes` while the object lives;
// a write past it fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_signal)(int);
};
