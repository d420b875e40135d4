#pragma once

#include "foundation/failure/Alert.h"

// The presenter of a program with windows: `ScopedAlertPresenter alerts(RunAlertDialog);` in main.
AlertAnswer RunAlertDialog(const Alert& alert);
