#pragma once

#include "desktop/guide/GuidePages.h"

#include <QPixmap>
#include <QWidget>

class GuidePicture;
class GuideText;
class QFrame;

// The page of the guide, its text above its picture, and the pictures of its turning while an animation runs:
// a slide to a neighbouring page or a turn about the vertical axis, each from a snapshot of either side.
class GuidePageArea : public QWidget {
    Q_OBJECT

public:
    enum class Motion { None, SlideForward, SlideBack, Flip };

    explicit GuidePageArea(QWidget* parent = nullptr);

    void setPage(const GuideSide& side);
    QString pageText() const;
    // Sets the page to `side` and answers a picture of it, for a motion that ends there: laid out once, where
    // a picture taken aside laid the page out three times, 6 to 14 ms of the window's thread at each turn.
    QPixmap turnTo(const GuideSide& side);
    // Readies `side` for a turn to it that is to come: its text laid out, its picture drawn on a thread of
    // the pool.
    void prepare(const GuideSide& side);
    // A picture of the page as it shows, for a motion that begins there: the one that the last turn ended
    // on, where nothing has changed since, else drawn now.
    QPixmap shownPicture();
    // At rest the page keeps no picture of itself.
    void rest() { m_shown = {}; }

    QSize sizeHint() const override;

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
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFrame* m_page;
    GuideText* m_text;
    GuidePicture* m_picture;
    Motion m_motion = Motion::None;
    QPixmap m_from;
    QPixmap m_to;
    QPixmap m_shown; // What the last turn ended on, while it is what the page shows.
    double m_progress = 0;
};
