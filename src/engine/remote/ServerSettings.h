#pragma once

#include "services/IFilter.h"

namespace Engine {

// What a connection file says about its server, as a value that another thread can have.
struct ServerSettings {
    ServerSettings() = default;
    explicit ServerSettings(const Quillmark::IFilter& connection);

    bool isWebAddress() const;
    // For messages: without the login or the key that an address may hold.
    std::string shownHost() const;

    std::string host, port, database;
    std::string recordSyntax, elementSet;
    bool batch = false;
    bool isMarc = false;
    // Empty unless they are to be sent.
    std::string userName, password, group, authenticationString;
};

} // namespace Engine
