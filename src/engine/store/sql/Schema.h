#pragma once

#include "services/IDatabaseExtension.h"

// The tables of a library file. Foreign keys are not enforced and triggers don't run: the code that deletes a
// row deletes what refers to it.
namespace Engine {

class Connection;

inline constexpr int kPageSize = 8192;

// Fills a new, empty database.
void CreateSchema(Connection& sql);
// Brings an older library up to date, in one transaction.
void MigrateSchema(Connection& sql);
Quillmark::IDatabaseExtension::LibraryFormat FormatOf(Connection& sql);

} // namespace Engine
