/*
 * Lets tests of the tools act on the library window as a user would: choose a title in a popup,
 * make record lists from ids and fill the library with imported references.
 */
#pragma once

#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXml.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/ProgressWindow.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

inline void ChooseItem(QComboBox& popup, const QString& title)
{
    const int index = popup.findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popup.setCurrentIndex(index);
    // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so
    // whatever listens to that signal would otherwise miss the change.
    emit popup.activated(index);
}

inline CBasePtr<OVServices::IRecordList> ListOfIds(const std::vector<RecordId>& ids)
{
    return GetDatabaseService()->CreateRecordList(ids);
}

// References titled "Cell 0", "Cell 1" and so on, enough that a change of them all reports several times.
inline CBasePtr<OVServices::IRecordList> ImportCells(ILibraryWindow& library, int count)
{
    // The records travel as one XML document through the import, so a count of 0 still hands over
    // an opening and a closing.
    std::string xml(RecordXml::kExportOpening);
    for (int index = 0; index < count; ++index)
        AppendRecordXml(xml, MakeRecord({{Field::Title, L"Cell " + std::to_wstring(index)}}));
    CBasePtr<OVServices::IRecordList> imported;
    ThrowOnError(library.getDatabase()->ImportRecords(xml += RecordXml::kExportClosing, nullptr, imported));
    library.displayRecordList(imported, nullptr);
    return imported;
}
