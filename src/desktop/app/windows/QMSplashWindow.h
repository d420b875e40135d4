#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

// The product's artwork, with a link to its web site and the acknowledgements. It goes at a click, or as soon
// as another window becomes active.
class QMSplashWindow : public QWidget {
public:
    QMSplashWindow();

    // With the keyboard, as the About box.
    void ShowSplash();
    // At launch, for five seconds at most, above the windows that the launch opens, which keep the keyboard.
    void showAndBlow();
    // The windows open now are the launch's; only a window that becomes active later closes it.
    void launchHasFinished();
    void CloseSplash();

private:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showAcknowledgments();
    void present();
    bool isBeneath(const QWindow* window) const;

    QTimer m_timer;
    // Windows that may become active without closing it: those beneath it until it has the keyboard, as the
    // one whose menu asked for it, which gets the keyboard back for a moment when the menu closes.
    QList<QPointer<QWindow>> m_beneath;
    QPointer<QWindow> m_keyboardBefore; // gets it back
    bool m_overTheLaunch = false;
};
