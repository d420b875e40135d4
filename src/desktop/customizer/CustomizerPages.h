#pragma once

#include <QStringList>

namespace Customizer {

// The wizard's pages, by the numbers its state tables use.
enum Page : int {
    kNoPage = -1,
    kSearchPage = 0,
    kWelcomePage = 1,
    kReadMePage = 4,
    kLicensePage = 5,
    kComponentsPage = 6,
    kSummaryPage = 7,
    kFinishPage = 8,
    kUpdatingPage = 10,
    kUninstalledPage = 11,
    kWordRunningPage = 12,
    kServicesPage = 13,
    kUpdateWelcomePage = 14,
    kCopiesFoundPage = 16,
    kUpdatedPage = 17,
    kNothingToUpdatePage = 18,
    kWordsFoundPage = 23,
    kLocationsPage = 25,
    kInkwellWelcomePage = 26,
    kInkwellSummaryPage = 27,
    kInkwellFinishPage = 28,
};

// What the wizard's controller asks of its window.
class CustomizerPages {
public:
    virtual ~CustomizerPages() = default;

    virtual void showPage(int page) = 0;
    virtual int shownPage() const = 0;
    virtual void setBack(bool enabled, const QString& title) = 0;
    virtual void setNext(bool enabled, const QString& title) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    virtual void setHelpVisible(bool visible) = 0;
    virtual void setUninstallShown(bool visible, bool enabled) = 0;
    // The steps, the current one bold, those before it ticked off.
    virtual void setOutline(const QStringList& labels, int current) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setWordsFound(const QString& text) = 0;
    // What the search page says it looks for.
    virtual void setSearching(const QString& text) = 0;
    // The question about a copy found to update, or about trying it again.
    virtual void setPatchQuestion(const QString& text) = 0;
    virtual void setProcessing(const QString& text) = 0;
    virtual void setServicesChoiceEnabled(bool enabled) = 0;
    virtual void setSpotlightChoiceEnabled(bool enabled) = 0;
    // Whether every component was changed as asked, for the pages that end a change, and, when there is
    // one, the reason that one wasn't.
    virtual void setOutcome(bool succeeded, const QString& reason) = 0;
    // What installing the add-in alone answered (1 installed, -1 no word processor to take it, else failed),
    // for the page that ends it.
    virtual void setInkwellOutcome(int answer, const QString& reason) = 0;
    virtual bool agreed() const = 0;
    // 0 install, 1 alternate locations, 2 uninstall.
    virtual int inkwellChoice() const = 0;
    virtual void reloadComponents() = 0;
    virtual void reloadLocations() = 0;
    // Paints the window now, before a long step.
    virtual void repaintNow() = 0;
    virtual void closeWizard() = 0;
};

} // namespace Customizer
