#pragma once

#include <Tesk/Math.h>

#include "Session/Intro.h"

// What the player sees from: the camera, the eye and matrices of the last
// frame drawn, and the window's size. Kept for the run.
struct View {
  Tesk::vec3 cameraPosition = Tesk::vec3(0, 0.5f, 0);  // y is recomputed every frame from zoom
  Tesk::vec3 cameraTarget = Tesk::vec3(0, 0, 0);
  float zoom = 0.5f;  // 0 = low and oblique, 1 = high and straight down
  // The camera at the previous tick: frames between two ticks draw it blended.
  Tesk::vec3 previousCameraPosition = Tesk::vec3(0, 0.5f, 0);
  float previousZoom = 0.5f;
  // The eye of the last frame drawn, and its matrices, as uploaded: a
  // pointer's ray starts at this eye.
  Tesk::vec3 eye = Tesk::vec3(0, 0.5f, 0);
  Tesk::mat4 projection = Tesk::mat4::zero();
  Tesk::mat4 view = Tesk::mat4::zero();
  // The size of the window the last frame was drawn for: the picture keeps
  // its proportions and the overlay its layout at any size.
  int viewWidth = 1024, viewHeight = 768;
};

// What the player holds and where the pointer is, as the input handlers
// leave it for the ticks and the frame.
struct Input {
  int mouseX = 512, mouseY = 384;  // the last pointer position in the window
  // Whether the pointer is over the window, which has the keyboard's focus:
  // only then does it scroll the camera at an edge.
  bool pointerInWindow = true;
  bool leftKey = false, upKey = false, rightKey = false, downKey = false;
  bool screenshotWanted = false;  // F12: the next frame is saved before it is shown
  bool controlHeld = false;       // Ctrl: a number key keeps the selection as a group
  // F1 during a demo played back: the keys shown over the replay, which
  // plays on (the war's own help and pause are the demo's).
  bool replayHelpShown = false;
  // The left button held since a press at (pressX, pressY); a drag once the
  // pointer has gone DRAG_PIXELS from there, whose box the release selects.
  bool leftHeld = false, dragging = false;
  int pressX = 0, pressY = 0;
  // The last left press that selected, for a double click (the monotonic
  // clock's time; a double click starts the count anew).
  double lastClickTime = -1;
  int lastClickX = 0, lastClickY = 0;
};

// A left drag shorter than this, in window pixels, is a click.
const int DRAG_PIXELS = 5;
// A second left press at most this long after the first and this near it
// is a double click.
const double DOUBLE_CLICK_SECONDS = 0.4;
const int DOUBLE_CLICK_PIXELS = 6;

float clamp01(float value);

// The camera scrolls this far per tick when a key is held or the pointer is
// at a screen edge: 90 units per second.
const float SCROLL_PER_TICK = 1.5f;
// How wide, in pixels, the band along each window edge is in which the
// pointer scrolls the camera (the more, the nearer the edge).
const float SCREEN_EDGE = 50.0f;

// The camera's height over the ground at a zoom: 10 at 0, 150 at 1.
float cameraHeight(float zoom);
// Moves the camera for one tick after the intro: edge scrolling (while the
// pointer is in the window) and key scrolling.
void moveCamera(View& view, const Input& input);
// The zoom of the intro's rising camera after the given number of its ticks.
float introZoom(int introTicks);
// Height and target from the camera blended between the last two ticks
// (blend 0: the previous tick's, 1: the current one's), then the projection
// and view matrices and the eye they are seen from.
void poseCamera(View& view, float blend = 1.0f);
// One wheel notch: -1 lowers the camera, +1 raises it.
void scrollCamera(View& view, int delta);
// Home: the camera back over the centre of the battlefield, at its height.
void centreCamera(View& view);
// The world point on the line of sight through the window pixel (x, y)
// (origin at the top left of the window of the last frame), at normalised
// depth 0, from the matrices of the last frame. With the eye it gives a pointer's ray.
Tesk::vec3 unproject(const View& view, float x, float y);
// The unit directions from the eye of the last frame through the corners of
// the window rectangle from (x0, y0) to (x1, y1), in order around it: a box
// the battle selects in.
void boxCorners(const View& view, float x0, float y0, float x1, float y1, Tesk::vec3 corners[4]);
