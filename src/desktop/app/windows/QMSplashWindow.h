#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

// The product's artwork, with a link to its web site and the acknowledgements. It goes at a click, or as soon
// as another window becomes active.
class QMSplashWindow : public QWidget {
public:
    QMSplashWindow();

    void ShowSplash();
    // Shows it for five seconds at most.
    void showAndBlow();
    void CloseSplash();

private:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showAcknowledgments();

    QTimer m_timer;
    QPointer<QWindow> m_activeBefore; // It gets the keyboard back for a moment when its menu closes.
};
