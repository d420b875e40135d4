#pragma once

// Loads the real engine, once for the test program. TestLibrary does so by itself.
void BindTestEngine();

// Lets the engine finish its background work, such as reading the text of new PDFs.
void FinishEngineIdleWork();
