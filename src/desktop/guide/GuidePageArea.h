#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// The page of the guide, and the pictures of its turning while an animation runs: a slide to a
// neighbouring page or a turn about the vertical axis, each from a snapshot of either side.
class GuidePageArea : public QWidget {
    Q_OBJECT

public:
    enum class Motion { None, SlideForward, SlideBack, Flip };

    explicit GuidePageArea(QWidget* parent = nullptr);

    void setPage(const QString& markdown);
    QString pageText() const;
    // The page as it would show `markdown`.
    QPixmap snapshot(const QString& markdown);

    // From the first picture to the second; `progress` runs from 0 to 1.
    void beginMotion(Motion motion, QPixmap from, QPixmap to);
    void setProgress(double progress);
    void endMotion();
    Motion motion() const { return m_motion; }
    // Degrees about the vertical axis of the side that shows, and its scale.
    double angle() const;
    double scale() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_page;
    Motion m_motion = Motion::None;
    QPixmap m_from;
    QPixmap m_to;
    double m_progress = 0;
};
