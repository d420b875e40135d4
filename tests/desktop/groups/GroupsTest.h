#pragma once

#include "desktop/groups/CGroupController.h"
#include "foundation/search/SearchSpec.h"
#include "gateway/setsearch/CSetSearchQuery.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

class OGroupView;
class QMimeData;

// The real window on a library of four references, with the groups pane driven as the user drives it.
class GroupsTest : public ApplicationTest {
protected:
    using Rows = std::vector<std::string>;
    using Ids = std::vector<RecordId>;

    void SetUp() override;
    // Without sync, whose row would ask for an account when the pane's keys and clicks reach it.
    FeatureList createFeatures() override;
    // Closes the library and opens it again.
    void reopen();

    ILibraryWindow& library() const { return *m_library; }
    CGroupController& groups() const { return *m_library->providers().find<CGroupController>(); }
    OGroupView& view() const;

    // Once all is recalculated: "Unfiled 4", "[My Groups]", "  A 2". A collapsed set shows no groups.
    Rows rows();
    // Only those below the Trash.
    Rows userRows();
    // -1 when the pane shows no such row.
    int countOf(const QString& name);
    std::string_view iconOf(const QString& name);
    // By number.
    Ids shown();
    QModelIndex indexOf(const QString& name) const;
    GroupRow rowOf(const QString& name) const;

    void click(const QString& name);
    void toggle(const QString& heading);
    void typeName(const QString& name);
    // Chooses a command from the row's context menu; false when that doesn't offer it.
    bool runOnRow(const QString& name, const QString& commandId);
    // Selects them in the list, and gives it the keyboard.
    void select(const Ids& records);
    // These answer whether the pane took the drop.
    bool dropRecords(const Ids& records, const QString& target, ILibraryWindow* source = nullptr);
    bool dragRow(const QString& name, const QString& target, bool onUpperHalf = false);

    RecordId add(FieldTexts fields, ILibraryWindow* into = nullptr);
    void change(const RecordId& id, Field field, const wchar_t* text);
    std::string addGroup(const wchar_t* name, const Ids& records, std::string_view setId = {});
    static SearchSpec yearIs(const wchar_t* year);
    static CSetSearchQuery combine(const std::string& left, SearchOp joint, const std::string& right);
    // Behind the engine's back, to make it fail.
    void renameColumn(const std::string& table, const std::string& from, const std::string& to);
    // Zeroes its body, as the engine will find when it next reads it.
    void damage(const RecordId& id);

    RecordId r1, r2, r3, r4;

private:
    bool drop(const QMimeData& data, const QPoint& point);

    ILibraryWindow* m_library = nullptr;
};
