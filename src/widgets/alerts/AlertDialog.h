#pragma once

#include "foundation/failure/Alert.h"

// The presenter of alerts in a program with windows; SetUpLook installs it.
AlertAnswer RunAlertDialog(const Alert& alert);
