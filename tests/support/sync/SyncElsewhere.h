#pragma once

class TestLibrary;

// Syncs a library that no window shows, as another computer would, with the account of LoopbackSyncServer,
// and throws unless the run ends well, which ends the test there. The backup question is answered No.
void SyncElsewhere(TestLibrary& library);
