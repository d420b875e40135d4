/*
 * Feeds the records through the print data source, under a progress message, and records the
 * output as the clipboard's data.
 */
#include "desktop/library/actions/FormattedMimeData.h"

#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "gateway/RecordListOutput.h"

FormattedMimeData::FormattedMimeData(CBasePtr<OVServices::IRecordList> records)
{
    CPrintRecordListDataSource source(
        std::move(records), {.progressMessage = Common::LocalString("Copying Formatted References...")});
    record(source);
}
