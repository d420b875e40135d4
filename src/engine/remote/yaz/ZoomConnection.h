#pragma once

#include "engine/import/filter/YazLibrary.h"

struct ZOOM_connection_p;
struct ZOOM_resultset_p;

namespace Engine {

// A connection through YAZ's ZOOM, which it runs without blocking, polling its socket.
class ZoomConnection final : public YazLibrary::Connection {
public:
    ZoomConnection(Wait wait, std::chrono::milliseconds pollInterval);
    ~ZoomConnection() override;

    void connect(const std::vector<std::pair<const char*, std::string>>& options,
                 const std::string& address) override;
    void search(const std::string& query) override;
    std::size_t found() const override;
    void present(int first, int count) override;
    std::optional<std::string> record(int hit) const override;
    void forgetRecords() override;
    Failure failure(std::string& message, std::string& detail) const override;

private:
    // Until YAZ has done what it was asked to.
    void run();

    Wait m_wait;
    std::chrono::milliseconds m_pollInterval;
    ZOOM_connection_p* m_connection = nullptr;
    ZOOM_resultset_p* m_results = nullptr;
};

} // namespace Engine
