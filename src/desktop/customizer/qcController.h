#pragma once

#include "desktop/customizer/Breadcrumbs.h"
#include "desktop/customizer/ComponentModel.h"
#include "desktop/customizer/Components.h"
#include "desktop/customizer/CustomizerPages.h"
#include "desktop/customizer/FileToolbox.h"
#include "desktop/customizer/HostDiscovery.h"
#include "desktop/customizer/qcRules.h"

#include <map>
#include <span>

namespace Customizer {

// The customizer wizard: a table of states for each way it is started, walked page by page. Each state
// shows a page, runs its actions when it is entered, and may keep the wizard from leaving it.
class qcController {
public:
    // The ways to start, by the character that names them.
    enum Mode : int { InitialInstall = 0, Custom = 1, Update = 3, InkwellInstall = 4 };
    static constexpr int kAutomatic = '"', kCustomFromMenu = '#', kInkwellFromMenu = '$', kUpdate = '%';
    static constexpr int kExitedNormally = 129;

    using Action = void (qcController::*)();
    // True keeps the wizard in the state.
    using LeaveCheck = bool (qcController::*)();
    struct State {
        int page = kNoPage;
        const char* name = nullptr;
        Action enter = nullptr;
        LeaveCheck leave = nullptr;
    };
    struct NavigationLine {
        const char* label;
        int pages[2];
    };

    explicit qcController(const QString& rulesFile = qcRules::defaultFile());

    void setPages(CustomizerPages* pages) { m_pages = pages; }
    ComponentModel& componentModel() { return m_model; }
    qcRules& rules() { return m_rules; }
    HostDiscovery& hosts() { return m_hosts; }
    FileToolbox& files() { return m_files; }
    Components& components() { return m_components; }

    // Starts the table of the mode character: '#' custom, '$' the add-in, '%' the update of the installed
    // copies, '"' automatic, else the first install.
    void start(int modeCharacter);
    void startState(int mode);
    void startPatchState();
    int resultCode() const { return mResultCode; }
    int currentState() const { return m_state; }
    int currentPage() const;
    QString secretIdentity() const { return m_secretIdentity; }

    void nextState();
    void prevState();
    void skipToNextState();
    void skipToPrevState();
    void skipToState(const char* name);
    void skipToRelativeState(int rows);
    void doNextState();

    // Buttons.
    void back() { (this->*m_backAction)(); }
    void next();
    // On a page that ends the wizard, whose Next is Done or Exit.
    bool atEnd() const;
    // There, ends the wizard as Done or Exit does, but quits nothing: its window's close button and Escape.
    void closeAtEnd();
    void cancel();
    void doUninstall();
    void agreeChange(bool agreed);
    void setServicesLevels(bool user, bool system) { m_components.setServicesLevels(user, system); }
    void setSpotlightLevels(bool user, bool system) { m_components.setSpotlightLevels(user, system); }

    // The alternate locations page: one row for each record of the word processors' locations.
    QStringList locations() const { return m_hosts.wordAndStartupPaths(); }
    static QString versionName(const QString& version);
    bool isUserLocation(int row) const;
    void askUserForWord();
    void doACminus(int row);
    void doACchange(int row);
    void doACReset(int row);
    void skipToAltINKW() { skipToState("altINKW"); }

    // The update. The installed copies that the patch applies to, each the folder of its tree.
    const QStringList& quillmarks() const { return m_quillmarks; }
    int findAllQuillmarks();
    // 0 when the patch applied, or, when testing, would apply.
    int patchQuillmark(const QString& folder, bool justTesting);
    // The content files that a patch of that copy changed, by their paths in the copy's content folder, go
    // to the user's folder of their kind where the user has installed files of it; those it deleted go
    // from there.
    void installPatchCategoriesItems(const std::map<QString, QString>& changed, const QString& folder);
    void doPatchNo() { nextQuillmark(); }

    // The answer: 1 the default button, 0 the alternate, -1 the other.
    int askUserTitle(const QString& title, const QString& message, const QString& defaultButton,
                     const QString& alternateButton = {}, const QString& otherButton = {});

private:
    void enterState();
    void updateOutlineText();
    void updateTitleText();
    const State& row(int index) const { return m_table[static_cast<std::size_t>(index)]; }
    void logBanner(const char* line, int blanksAfter = 2);
    void addLocation(const QString& word, const QString& startup, const QString& version);
    void refreshLocations();

    void beginLongStep(bool cancellable);

    // Actions of the tables.
    void startToFind();
    void startToInitialInstall();
    void startToMakeChange();
    void initialInstall();
    void makeChange();
    void showComponents();
    void disableBack();
    void setDone();
    void setExit();
    void doAgreeChange();
    void doFoundMSWord();
    void doAltINKW();
    void doCheckForWord();
    void adjustServSpot();
    bool doExit();
    bool doCustExit();
    bool doUninstallExit();
    bool doStartQMWeb();
    bool doQMWUninstall();
    bool wordQuitHandler();
    void patchFindUI();
    void findTheQuillmarks();
    void patchProgressUI();
    void doPatchYes();
    void disableButtonsInPatch();
    QString setupCurrentQuillmark();
    void setPatchActions();
    void offerPatch();
    void unSetPatchActions(const char* state);
    void nextQuillmark();
    void updatePatchTextField(const QString& folder);
    void patchError(const QString& folder);
    QString patchTool() const;

    qcRules m_rules;
    ComponentModel m_model;
    FileToolbox m_files;
    Breadcrumbs m_crumbs;
    HostDiscovery m_hosts;
    Components m_components;
    CustomizerPages* m_pages = nullptr;

    std::span<const State> m_table;
    std::span<const NavigationLine> m_navigation;
    int m_state = -1;
    int m_entered = -1;  // The row entered last,
    int m_cameFrom = -1; // and the one entered before it.
    int m_outlineLine = 0;
    int m_mode = InitialInstall;
    int mResultCode = 0;
    bool m_done = false;
    bool m_bUninstall = false;
    bool m_addInAlone = false; // The add-in's own pages, whose uninstall takes the add-in alone.
    QString m_secretIdentity;
    Action m_backAction = &qcController::skipToPrevState;

    QString m_custResourceDir;
    QStringList m_quillmarks;
    int m_qmCounter = 0;
    int m_qmIndex = 0;

    friend struct Tables;
};

} // namespace Customizer
