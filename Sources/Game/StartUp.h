#pragma once

#include <Tesk/VertexStructure.h>

struct Game;
class MeshObject;
struct HeightField;
struct Level;

// Opens the window and loads everything, in the game's fixed order; the
// callbacks are not registered yet. The same as startUpIntro and then
// startUpBattle.
void startUp(Game& game);
// The start-up up to what the intro's first frame shows: the seed, the
// window, the sound, the shaders, the level with its stones, the battle,
// the text and the music.
void startUpIntro(Game& game);
// The rest, which drawing the battle needs after the intro: the meshes of
// the tanks and shells and the battle's renderer. Does nothing once they
// exist; the game calls it after presenting its first frame.
void startUpBattle(Game& game);

// The level's part of the start-up, from the data files in the working
// folder, into `level`: the stones (64, in *stones), the depth test and the texture wrap the
// scene is drawn with, the generator restarted from `seed`, then the terrain and
// its stones (the height field in *heightField), battlefield 300 units wide.
void createLevel(Level& level, Tesk::VertexStructure** structures, int texUnit, int seed, MeshObject** stones,
                 HeightField** heightField);
