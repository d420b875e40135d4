#pragma once

#include <QFont>

// The fonts in the application's preferences, as the user has chosen them. A name that this machine doesn't
// have gives the system's font.
QFont generalDisplayFont();
QFont fieldHeaderFont();
QFont libraryListFont();
