#pragma once

#include "desktop/guide/GuideClock.h"
#include "desktop/guide/GuidePageArea.h"
#include "desktop/shell/windows/AppWindow.h"

#include <QPointer>

#include <memory>
#include <vector>

class QPushButton;
class QToolButton;
class QVariantAnimation;

// The window of the getting-started guide (GS): a few pages that the user turns with arrows or page dots,
// some with a back side reached by turning the page over, each with a link. Left alone for a minute it shows
// its pages by itself, a step every 15 seconds, until the user acts.
class QMGSController : public AppWindow {
    Q_OBJECT

public:
    explicit QMGSController(std::unique_ptr<GuideClock> clock = std::make_unique<GuideClock>());
    ~QMGSController() override;

    // Shows the window, which then slides back to the first page.
    void gsWindowStartup();

    void goToPrevPage();
    void goToNextPage();
    void clickedPage(int page);
    void requestPageFlip();
    void openTextLink();

    bool isPageFlippable(int page) const;
    int currentPage() const { return m_currPageNum; }
    bool isPageFlipped() const { return m_isPageFlipped; }
    bool isUpdating() const { return m_isUpdating; }
    bool inKioskMode() const { return m_displayMode == kKiosk; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum DisplayMode { kNormal, kKiosk };
    enum class Step { PageTransition, Flip };

    void build();
    void userActed();
    void goToDestPage();
    void updatePageDisplay();
    void flipContent(double seconds);
    void animate(Step step, GuidePageArea::Motion motion, QPixmap from, QPixmap to, double seconds);
    void animationDidStop(Step step, bool finished);
    void enablePageButtons(int page);
    void resetIdleTimer();
    void idleTimerExceeded();
    void closedGSWindow();
    GuideSide side(int page, bool back) const;

    std::unique_ptr<GuideClock> m_clock;
    GuidePageArea* m_pageView = nullptr;
    QToolButton* m_prevButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_pageFlipButton = nullptr;
    QPushButton* m_pageTextButton = nullptr;
    std::vector<QPushButton*> m_pcbArray;
    QPointer<QVariantAnimation> m_running;
    Step m_runningStep = Step::PageTransition;

    int m_currPageNum = 0;
    int m_prevPageNum = 0;
    int m_destPageNum = 0;
    bool m_isPageFlipped = false;
    bool m_isUpdating = false;
    int m_numFlipsRequested = 0;
    int m_displayMode = kNormal;
    bool m_newGSG = false;
    bool m_keepingLeastSize = false;
};
