#pragma once

#include <Tesk/VertexStructure.h>

class MeshObject;
class ParticleRenderer;
class PhysicsWorld;
struct HeightField;
namespace Tesk {
class Program;
class Texture;
class Sound;
}  // namespace Tesk

// The physics world of the battle: constructed before anything else and
// kept for the whole process.
extern PhysicsWorld physicsWorld;

// The objects the start-up creates and keeps for the whole run.
extern Tesk::Program* program;
extern int texUnit;
extern int pLocation, vLocation, lightPosLocation;
// The game's two vertex layouts, passed everywhere as one array of two:
// mesh vertices ("pos", "tex", "nor") and instance records ("M", "N", "tint").
extern Tesk::VertexStructure* structures[2];
extern MeshObject* stones;
extern MeshObject* projectileMesh;
extern MeshObject* tankTopMesh;
extern MeshObject* tankBottomMesh;
extern MeshObject* flagMesh;
extern Tesk::Texture* particleTexture;
extern ParticleRenderer* particleRenderer;
extern HeightField* heightField;
extern Tesk::Sound* music;

// The frame callback and the input handlers the start-up registers.
void frame();
void keyDown(int key, int character);
void keyUp(int key, int character);
void mouseMove(int window, int x, int y, int dx, int dy);
void mousePress(int window, int button, int x, int y);
void mouseRelease(int window, int button, int x, int y);
void mouseScroll(int window, int delta);

// Opens the window, loads everything and registers the callbacks, in the
// game's fixed order; the main loop has not started yet.
void startUp();
// Starts the game: the start-up, then the main loop.
// Returns the process exit status once the loop ends.
int runGame();
