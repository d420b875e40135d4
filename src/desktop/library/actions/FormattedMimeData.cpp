#include "desktop/library/actions/FormattedMimeData.h"

#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "gateway/RecordListOutput.h"

#include <malloc.h>

FormattedMimeData::FormattedMimeData(const OVServices::IRecordList& records)
{
    CPrintRecordListDataSource source(
        records, {.progressMessage = Common::LocalString("Copying Formatted References...")});
    record(source);
    // What the formatter held to order the list goes back to the system, so that the text of a paste, written
    // after the recording, is not added to it.
    malloc_trim(0);
}
