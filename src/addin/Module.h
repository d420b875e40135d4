#pragma once

#include <string>

// The address of what the add-in exports under that name; null for nothing.
void* FindExport(const std::string& name);
