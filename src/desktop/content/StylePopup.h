#pragma once

#include <QComboBox>

// A pop-up of the favourite output styles, headed by "Select Another Style...", which opens the picker.
// It shows the current style, and choosing in it changes that.
class StylePopup : public QComboBox {
public:
    explicit StylePopup(QWidget* parent = nullptr);

private:
    void populateStylePopup();
    void doStyleMenu(int index);
};
