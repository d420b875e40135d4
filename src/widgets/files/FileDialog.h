#pragma once

#include "foundation/files/FilePanel.h"

// The presenter of file panels in a program with windows; SetUpLook installs it.
FilePanelAnswer RunFileDialog(const FilePanel& panel);
