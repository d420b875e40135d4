#pragma once

#include <QWidget>

class QBoxLayout;
class QFormLayout;

// One panel of the preferences window. Nothing is stored until save(); loading and defaults only fill the
// controls, and neither marks the panel edited unless it says so by edited().
class PreferencePage : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // From the stored values.
    virtual void load() = 0;
    virtual void setDefaults() = 0;
    // False when it refused the values, and has told the user why; the panel then stays edited.
    virtual bool save() = 0;

signals:
    // A change that the controls' own signals don't show, such as one made in a dialog or a table, or a
    // stored value that loading had to replace.
    void edited();

protected:
    // The page's rows, top to bottom.
    QBoxLayout& column();
};
