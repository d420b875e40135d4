/*
 * Gives the shell tests a library window without panes and a feature that writes down each step of
 * the application's life. RecordingFeature installs the factory for BareLibrary as it initializes,
 * so libraries opened afterwards are bare ones over a real database. As each library is attached,
 * the feature listens for its messages and notes when it is asked to close and when it closes. The
 * notes go to the list shared with the test, which compares them in order.
 */
#include "desktop/app/ShellTest.h"

#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

namespace {

// Has no table and no selection of its own: the one list in m_records serves as both the records
// shown and the records selected, so a test selects records by displaying them.
class BareLibrary : public ILibraryWindow {
public:
    explicit BareLibrary(const CPath& path)
    {
        FailOnError(GetDatabaseService()->OpenDatabase(LibraryFileOf(path).utf8(), {}, nullptr, m_database));
        m_window->setWindowTitle(QFileInfo(path.qstring()).fileName());
    }
    // Done here because the base class's destructor runs only after m_window and m_database are
    // gone.
    ~BareLibrary() override { deleteControllers(); }

    QWidget* window() const override { return m_window.get(); }
    QString displayName() const override { return m_window->windowTitle(); }
    // Gives the widget to the window, which then deletes it. It is laid out nowhere, and setParent
    // leaves it hidden.
    void setPane(Pane, QWidget* widget) override { widget->setParent(window()); }
    void revealPane(Pane) override {}
    void setPaneTitle(Pane, const QString&) override {}
    CBasePtr<OVServices::IDatabase> getUserDatabase() const override { return m_database; }
    CBasePtr<OVServices::IDatabase> getDatabase() const override { return m_database; }
    bool IsReadOnly() const override { return false; }
    DisplayMode displayMode() const override { return DisplayMode::Local; }
    RecordList currentRecordList() const override { return m_records; }
    RecordList GetSelectedRecordList() const override { return m_records; }
    int selectedCount() const override { return m_records->GetCount(); }
    int shownCount() const override { return m_records->GetCount(); }
    RecordList joinedRecords() const override { return GetDatabaseService()->CreateRecordList(); }
    RecordId viewedRecord() const override { return {}; }
    bool showingAllReferences() const override { return false; }
    bool showingGroup() const override { return false; }
    bool showingTrashRecords() const override { return false; }
    bool IsTableViewReadOnly() const override { return false; }
    // The second list is ignored, so passing a smaller selection has no effect here.
    void displayRecordList(RecordList records, RecordList) override { m_records = records; }
    void displayCreatedRecords(const std::function<RecordList()>& creating) override
    {
        m_records = creating();
    }
    void selectRecords(const OVServices::IRecordList&) override {}
    void editReferences(RecordList) override {}
    void readShownRows() override {}
    void show() override { m_window->show(); }
    void close() override { FailOnError(m_database->Close()); }

private:
    std::unique_ptr<AppWindow> m_window = std::make_unique<AppWindow>();
    CBasePtr<OVServices::IDatabase> m_database;
    RecordList m_records = GetDatabaseService()->CreateRecordList();
};

// Holds the list of steps by shared pointer, so the steps can still be read after the feature is
// gone, "willQuit" among them.
class RecordingFeature : public Feature {
public:
    explicit RecordingFeature(std::shared_ptr<QStringList> steps) : m_steps(std::move(steps)) {}

    // The launch tests rely on both values: the first has to be stored when missing, the second
    // must not be.
    QVariantMap defaults() const override { return {{"testColour", "green"}, {"displayFields.v16", "1"}}; }
    void initialize() override
    {
        *m_steps << "initialize";
        QMDocumentController::shared().setLibraryFactory(
            [](const CPath& path) { return std::make_unique<BareLibrary>(path); });
    }
    void start() override { *m_steps << "start"; }
    void didFinishLaunching() override { *m_steps << "didFinishLaunching"; }
    // The comma operator notes the step and then yields true, so this feature never stops a quit.
    bool canQuit() override { return *m_steps << "canQuit", true; }
    void willQuit() override { *m_steps << "willQuit"; }

    void attach(ILibraryWindow& library) override
    {
        // Copied into both listeners, so the steps keep the name that the library had when it was
        // attached.
        const QString name = library.displayName();
        *m_steps << "attach " + name;
        library.messages().Listen<LibraryMayClose>(this, [this, name, &library](LibraryMayClose& question) {
            *m_steps << "ask " + name;
            // Adds to the answer with |=, so a refusal by another listener stands. A library on
            // which kRefuses was never set gives an invalid value, which reads as false.
            question.refused |= library.property(kRefuses).toBool();
        });
        library.messages().Listen<LibraryClosing>(this, [this, name](auto&) { *m_steps << "close " + name; });
    }

private:
    std::shared_ptr<QStringList> m_steps;
};

} // namespace

FeatureList ShellTest::createFeatures()
{
    // The others expect a real library window.
    FeatureList features = CreateShellFeatures();
    // Each feature made here writes to the same list, so steps from several launches add up until
    // the test takes them.
    features.push_back(std::make_unique<RecordingFeature>(steps));
    return features;
}

// Keeps the order of libraryDocuments(), which tests with several open libraries compare exactly.
QStringList ShellTest::openNames()
{
    QStringList names;
    for (const ILibraryWindow* library : documents().libraryDocuments())
        names << library->displayName();
    return names;
}
