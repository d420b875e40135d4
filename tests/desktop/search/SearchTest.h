#pragma once

#include "desktop/shell/groups/ILibraryGroups.h"
#include "foundation/strings/LocalString.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

#include <QAbstractButton>

class CSearchCriteriaRow;
class QComboBox;

using Numbers = std::vector<int>;

// What a user enters in a search row. What is left empty stays as it is.
struct RowEntry {
    QString field;
    QString value;
    QString comparison;
    QString joint;
};

// A library with the search pane open, and these references:
// 1 Smith 2001 "Cell growth", 2 Smith 2010 "Cells divide", 3 Jones 2010 "Plant cell", 4 Müller 1999 "Stars".
class SearchTest : public ApplicationTest {
protected:
    void SetUp() override;
    void restart();

    static ILibraryWindow& library() { return *documents().frontDocument(); }
    static ILibraryGroups& groups() { return *library().providers().find<ILibraryGroups>(); }
    static QWidget& pane();

    ILibraryWindow::RecordList records(const Numbers& numbers) const;
    Numbers showing() const { return numbersOf(*library().currentRecordList()); }
    // Once the groups have been recalculated.
    Numbers membersOf(std::string_view groupId) const;
    // Runs a command of the groups pane that opens a dialog, which `act` fills in and closes.
    static void runDialog(std::string_view commandId, const std::function<void(QWidget&)>& act);

    std::vector<RecordId> ids;

private:
    Numbers numbersOf(const OVServices::IRecordList& records) const;
};

// The controls of the pane or a dialog, found as a user finds them: by their titles.
std::vector<CSearchCriteriaRow*> RowsOf(const QWidget& form);
QAbstractButton& ButtonOf(const QWidget& parent, const QString& title);
QComboBox& PopupOf(const QWidget& parent, const QString& name);
QStringList ItemsOf(const QComboBox& popup);
void Choose(const QWidget& parent, const QString& popupName, const QString& item);
// Leaves as many rows as there are entries.
void Enter(const QWidget& form, const std::vector<RowEntry>& entries);
// Each as "And|Year|Contains|2010", the first without its joint.
QStringList RowTexts(const QWidget& form);
