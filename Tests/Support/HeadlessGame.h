#pragma once

#include "Session/Camera.h"
#include "Session/Session.h"

// What a run without a window steps, as the game holds it: the session of
// wars, the camera it moves and the input that steers it.
struct HeadlessGame {
  Session session;
  View view;
  Input input;
};
