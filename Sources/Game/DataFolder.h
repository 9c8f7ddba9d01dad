#pragma once

#include <string>

// Where the game's own files are: its shaders and Data/, from an install or
// the build's run folder.

// The folder that holds the shaders and Data/ (found by its Data/): the folder named by
// dataDirVariable when that is set and not empty (then the only place
// looked in), else programFolder itself (the build's run folder), else
// programFolder/../share/brastel (an installed tree). Returns "" when none
// holds them, with *lookedIn listing the places, each with why it was tried.
std::string findDataFolder(const char* dataDirVariable, const std::string& programFolder, std::string* lookedIn);
// The folder of the running executable.
std::string programFolder();
// Finds the data folder from BRASTEL_DATA_DIR and the executable's place
// and makes it the working folder, so that the game's relative file names
// work from any folder it is started in. Found nowhere: one message naming
// the places looked in, and the process ends with status 1.
void enterDataFolder();
