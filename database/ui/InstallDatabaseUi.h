#pragma once

// Hands the data module the widgets it shows: message boxes, the splash, the
// prompts of this library, the commands of the main window and the progress
// bar of the encryption. The program's start-up calls it before the data
// module is created, and so does the set-up of the tests that go through
// those paths.
void InstallDatabaseUi();
