#pragma once

#include <QComboBox>

#include <optional>

// A pop-up of the favourite output styles, headed by "Select Another Style...", which opens the picker.
class StylePopup : public QComboBox {
public:
    // Shows the current style, and choosing in it changes that.
    explicit StylePopup(QWidget* parent = nullptr);
    // Keeps a choice of its own, at first this style if there is one of that name, or else the current one.
    explicit StylePopup(const QString& style);
    // Makes this its own choice.
    void setOwnChoice(const QString& style);

private:
    void populateStylePopup();
    void doStyleMenu(int index);

    std::optional<QString> m_ownChoice;
};
