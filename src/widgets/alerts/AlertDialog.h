#pragma once

#include "foundation/failure/Alert.h"

class QFontMetrics;
class QString;

// The presenter of alerts in a program with windows; SetUpLook installs it.
AlertAnswer RunAlertDialog(const Alert& alert);

// The text as a label that wraps it at that width shows it: a long path wraps at its slashes, and a word
// wider than the line, such as an address, wherever it must.
QString Wrappable(const QString& text, const QFontMetrics& metrics, int width);
