#pragma once

class QDialog;
class QString;
class QWidget;

// Lays out a dialog that asks for one value: the labelled field over OK, which Return presses, and Cancel,
// which accept and reject the dialog. The dialog keeps the size of its contents.
void LayOutFieldForm(QDialog& dialog, const QString& label, QWidget* field);
