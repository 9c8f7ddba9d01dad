#pragma once

#include <string>
#include <vector>

#include <Tesk/System.h>

struct GameOptions;

// Where the game's files are: what it reads (its shaders and Data/, from an
// install or the build's run folder) and what it writes for the player
// (screenshots and demos, in the user's data folder).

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

// The player's folder for what the game writes: $XDG_DATA_HOME/brastel, or
// ~/.local/share/brastel when XDG_DATA_HOME is unset, empty or relative.
std::string userDataFolder();
// Checks, once at start-up, that the player's data folder can be written.
// When it cannot, the player's files go to $XDG_RUNTIME_DIR/brastel
// instead, or, where that cannot be written either, they are off; returns
// the line that says so (empty when all is well). userDataFolder() then
// names the folder chosen.
std::string choosePlayerDataFolder();
// False once choosePlayerDataFolder found no folder to write in: no
// screenshots, demos or records are kept.
bool playerFilesOn();
// The player's folder for the game's settings: $XDG_CONFIG_HOME/brastel, or
// ~/.config/brastel when XDG_CONFIG_HOME is unset, empty or relative.
std::string userConfigFolder();
// The player's folder for what the game keeps only to start faster (the
// linked shader programs): $XDG_CACHE_HOME/brastel, or ~/.cache/brastel when
// XDG_CACHE_HOME is unset, empty or relative.
std::string userCacheFolder();
// userDataFolder()/name, made (with its parents) when missing. When it
// cannot be made: "", and the folder's name and what is wrong in *problem
// when that is given, else in a warning.
std::string makeUserFolder(const char* name, std::string* problem = nullptr);
// Makes a folder with its parents when missing; false with *problem naming
// it and what is wrong when it cannot.
bool makeFolder(const std::string& folder, std::string* problem);

// Makes the demo files of the options absolute, before the working folder
// changes: a name with a slash is a path from the working folder; a bare
// name to record goes into the demos folder, and a bare name to play is
// taken from the working folder when it is there, else from the player's
// demos folder, else from the demos that come with the game (Data/Demos/ in
// its data folder); found nowhere, it names the player's demos folder.
void resolveDemoFiles(GameOptions* options);

// The sizes of the game's icon, in pixels: Data/Icons/brastel-SIZE.png.
const int ICON_SIZES[] = {16, 32, 48, 64, 128};
const int ICON_SIZE_COUNT = sizeof ICON_SIZES / sizeof ICON_SIZES[0];

// The window's icon, for WindowOptions: icons[0, count) point into pixels.
struct WindowIcons {
  Tesk::WindowIcon icons[ICON_SIZE_COUNT];
  std::vector<uint32_t> pixels[ICON_SIZE_COUNT];
  int count = 0;
};
// Loads the icon's pictures from Data/Icons/ in the working folder. A
// picture that is missing or damaged is left out after a warning: the
// window then shows the desktop's default icon.
void loadWindowIcons(WindowIcons* icons);
