/*
 * Puts the type bar above a space that the field table and a message share, and lets the record's
 * loaded signal decide which of the two is visible.
 */
#include "desktop/editor/quickedit/QMQuickEditContainer.h"

#include "desktop/editor/model/EditedRecord.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/editor/table/ReferenceTypeBar.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/commands/CommandTarget.h"

#include <QLabel>
#include <QVBoxLayout>

QMQuickEditContainer::QMQuickEditContainer(EditedRecord& record, QMRefItemTable& table)
{
    QMHelpContext::setSecretIdentity(this, "Quick Edit");
    auto* typeBar = new ReferenceTypeBar(record);
    // A command that the type bar doesn't handle itself goes on to the table.
    CommandTarget::of(typeBar).setNext(&table);
    auto* noRecords = new QLabel(qLocalString("IDS_QUICKEDIT_NO_RECORDS"));
    noRecords->setAlignment(Qt::AlignCenter);
    noRecords->setWordWrap(true);
    noRecords->setForegroundRole(QPalette::PlaceholderText);
    noRecords->setBackgroundRole(QPalette::Base);
    noRecords->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(typeBar);
    layout->addWidget(&table, 1);
    layout->addWidget(noRecords, 1);

    const auto showTableOrMessage = [&record, &table, noRecords] {
        table.setVisible(record.hasRecord());
        noRecords->setVisible(!record.hasRecord());
    };
    connect(&record, &EditedRecord::loaded, this, showTableOrMessage);
    // No signal has come yet, and without this first call the table and the message would both be
    // visible until the first load.
    showTableOrMessage();
}
