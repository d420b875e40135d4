/*
 * Declares the dialog through which the customizer is shown and answered. The window is a
 * CustomizerPages, so code that knows only that interface can switch pages, set buttons and texts,
 * and read back the user's choices. It keeps a reference to a qcController and pointers to its
 * widgets, and the private page builders return the widgets that addPage takes with a page number.
 */
#pragma once

#include "desktop/customizer/CustomizerPages.h"

#include <QDialog>

#include <map>

// Declared here without their headers, since the class only holds pointers to them; the source
// file needs the full types.
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeView;
class ManagerSelectAll;
class QStandardItemModel;

namespace Customizer {

class qcController;

// The customizer's window: the steps on the left, the page of the current one, and the buttons below.
class CustomizerWindow : public QDialog, public CustomizerPages {
    Q_OBJECT
public:
    CustomizerWindow(qcController& controller, QWidget* parent = nullptr);
    ~CustomizerWindow() override;

    void showPage(int page) override;
    int shownPage() const override;
    void setBack(bool enabled, const QString& title) override;
    void setNext(bool enabled, const QString& title) override;
    void setCancelEnabled(bool enabled) override;
    void setHelpVisible(bool visible) override;
    void setUninstallShown(bool visible, bool enabled) override;
    void setOutline(const QStringList& labels, int current) override;
    void setTitle(const QString& title) override;
    void setWordsFound(const QString& text) override;
    void setSearching(const QString& text) override;
    void setPatchQuestion(const QString& text) override;
    void setProcessing(const QString& text) override;
    void setServicesChoiceEnabled(bool enabled) override;
    void setSpotlightChoiceEnabled(bool enabled) override;
    void setOutcome(bool succeeded, const QString& reason) override;
    void setInkwellOutcome(int answer, const QString& reason) override;
    bool agreed() const override;
    int inkwellChoice() const override;
    void reloadComponents() override;
    void reloadLocations() override;
    void repaintNow() override;
    void closeWizard() override;

protected:
    // Qt calls this when something such as the palette, font or language of the window changes.
    void changeEvent(QEvent* event) override;
    // QDialog sends both the Escape key and the window's close button through here.
    void reject() override;

private:
    void addPages();
    QWidget* textPage(const QString& text, bool busy = false);
    QWidget* outcomePage();
    QWidget* licensePage();
    QWidget* componentsPage();
    QWidget* wordsFoundPage();
    QWidget* locationsPage();
    QWidget* servicesPage();
    QWidget* inkwellPage();
    void addPage(int page, QWidget* widget);
    void setWrapped(QLabel& label, const QString& text) const;
    void updateLocationButtons();
    int selectedLocation() const;

    // Not owned: the controller must outlive the window.
    qcController& m_controller;
    // The pointers without an initializer hold no usable value until the constructor sets them,
    // unlike those further down that start as null.
    QLabel* m_outline;
    QStringList m_outlineLabels;
    int m_outlineCurrent = 0;
    QLabel* m_title;
    QStackedWidget* m_stack;
    // Keyed by the page number, since QStackedWidget counts its widgets by their position.
    std::map<int, int> m_pageIndex;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_cancel;
    QPushButton* m_help;
    QPushButton* m_uninstall;
    QLabel* m_wordsFound = nullptr;
    QLabel* m_searching = nullptr;
    QLabel* m_patchQuestion = nullptr;
    QButtonGroup* m_agree = nullptr;
    QButtonGroup* m_inkwellChoice = nullptr;
    QWidget* m_servicesChoice = nullptr;
    QWidget* m_spotlightChoice = nullptr;
    QTreeView* m_components = nullptr;
    ManagerSelectAll* m_locations = nullptr;
    QStandardItemModel* m_locationRows = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_reset = nullptr;
    std::map<int, QLabel*> m_outcomeTexts;
    bool m_closing = false;
};

// Shows the customizer in the mode of that character and answers its result when it has closed.
int ShowCustomizer(int modeCharacter, QWidget* parent = nullptr);

} // namespace Customizer
