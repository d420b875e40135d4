/*
 * Holds the server factory, null until assigned; assign it before calling.
 */
#include "citation/IServer.h"

namespace WT {

IServer::Factory IServer::CreateInstance = nullptr;

} // namespace WT
