#pragma once

#include "foundation/files/CPath.h"

#include <QStringList>

// The papers last scanned, whose formatted copies the user is likely to make again: those that still exist,
// the most recent first.
QStringList RecentPapers();
void AddRecentPaper(const CPath& paper);
