#include "desktop/library/actions/FormattedMimeData.h"

#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "gateway/RecordListOutput.h"

FormattedMimeData::FormattedMimeData(const OVServices::IRecordList& records)
{
    CPrintRecordListDataSource source(
        records, {.progressMessage = Common::LocalString("Copying Formatted References...")});
    record(source);
}
