#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
struct StatusProgress;

// A text with a progress bar, for the status line. It shows only while work is under way.
class QMStatusView : public QWidget {
public:
    explicit QMStatusView(QWidget* parent);

    void follow(const StatusProgress& progress);

private:
    void beginProgress(int minimum, int maximum, const QString& text);

    QLabel* m_text;
    QProgressBar* m_indicator;
};
