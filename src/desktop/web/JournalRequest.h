#pragma once

#include "services/IRecordList.h"

// Sends the records to the journal-matching service, signed in with the sync account, and opens its
// suggestions in the browser. What fails is told to the user.
void RequestJournals(const OVServices::IRecordList& records, QWidget* parent);
