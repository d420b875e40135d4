#pragma once

#include "desktop/library/CLibraryController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/files/CPath.h"
#include "services/FieldID.h"

class QMLibraryWindow;
class QuickSearch;
class RecordViewer;
class ReferenceList;
struct DisplayModeChanged;
struct PreferencesChanged;

// An open library and its window. A facade: it makes the classes that do the work, joins them, and answers
// for them. A further one is a CGeneralController, made in createControllers.
class LibraryDocument : public ILibraryWindow {
public:
    // `path` is the library's, or its package's.
    LibraryDocument(const CPath& path, const CBasePtr<OVServices::IDatabase>& database);
    ~LibraryDocument() override;

    QWidget* window() const override;
    QString displayName() const override { return m_displayName; }
    void setPane(Pane pane, QWidget* widget) override;
    void revealPane(Pane pane) override;
    void setPaneTitle(Pane pane, const QString& title) override;

    CBasePtr<OVServices::IDatabase> getUserDatabase() const override { return m_controller.userDatabase(); }
    CBasePtr<OVServices::IDatabase> getDatabase() const override { return m_controller.database(); }
    bool IsReadOnly() const override { return m_controller.userDatabase()->IsReadOnly(); }
    DisplayMode displayMode() const override { return m_controller.mode(); }

    RecordList currentRecordList() const override;
    RecordList GetSelectedRecordList() const override;
    int selectedCount() const override;
    int shownCount() const override;
    RecordList joinedRecords() const override;
    RecordId viewedRecord() const override;
    bool showingAllReferences() const override;
    bool showingGroup() const override;
    bool showingTrashRecords() const override;
    bool IsTableViewReadOnly() const override;
    void displayRecordList(RecordList records, RecordList selected) override;
    void displayCreatedRecords(const std::function<RecordList()>& creating) override;
    void selectRecords(const OVServices::IRecordList& records) override;
    void editReferences(RecordList records) override;
    void readShownRows() override;

    void show() override;
    void close() override;

private:
    void createControllers();
    void followList();
    void listenToMessages();
    void shownRecordsDidChange();
    void onChangeMode(const DisplayModeChanged& change);
    // By the library's name, or by its path while another open library goes by that name.
    void retitle();
    void onPrefsChange(const PreferencesChanged& change);
    void enableSearchHighlight(const QStringList& terms, Field field);

    QString m_displayName;
    CLibraryController m_controller;
    std::unique_ptr<QMLibraryWindow> m_window;
    std::unique_ptr<ReferenceList> m_list;
    // Our children.
    QuickSearch* m_quickSearch = nullptr;
    RecordViewer* m_viewer = nullptr;
    bool m_shown = false;
};
