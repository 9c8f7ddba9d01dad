#pragma once

struct GameOptions;
struct PlayerFolders;

// Makes the demo files of the options absolute, before the working folder
// changes: a name with a slash is a path from the working folder; a bare
// name to record goes into the player's demos folder, and a bare name to
// play is taken from the working folder when it is there, else from the
// player's demos folder, else from the demos that come with the game
// (Data/Demos/ in its data folder); found nowhere, it names the player's
// demos folder.
void resolveDemoFiles(GameOptions* options, const PlayerFolders& folders);
