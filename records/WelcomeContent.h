#pragma once

// Fills a new default diary with a welcome folder holding one entry, whose
// document is "welcome.rvf" beside the program, and selects the folder.
void CreateWelcomeContent();
