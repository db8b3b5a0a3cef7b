#pragma once

// Hands the data module the dialogs of this library: its prompts come up as
// the windows of database/ui. The program's start-up calls it before the data
// module is created; tests that go through those prompts call it in set-up.
void InstallDatabaseUi();
