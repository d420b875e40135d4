#pragma once

class TestLibrary;

// Syncs a library that no window shows, as another computer would, with the account of LoopbackSyncServer,
// and fails the test unless the run ends well. The backup question is answered No.
void SyncElsewhere(TestLibrary& library);
