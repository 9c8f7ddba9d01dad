#pragma once

#include <string>
#include <vector>

#include <Tesk/Math.h>

#include "Battle/BattleEvents.h"

// What the game says on screen that it did, each for a moment: one line of
// text ("Sound off", "Volume 70 %", "Screenshot saved", ...) and the markers
// of the last right-click order (on the attacked tank, or on the ground
// where the tanks drive). The times are the monotonic clock's, so that a
// pause does not hold them; a notice's time starts with the first frame that
// shows it (a notice given during a slow start-up is still seen whole).
struct Notices {
  std::string text;
  double textShownAt = -1;  // -1: not shown yet
  double textSeconds = 0;   // how long it stands
  struct Marker {
    Tesk::vec3 position;
    bool attack;  // on a tank to attack, else on the ground to drive to
  };
  std::vector<Marker> markers;  // the last order's, one for each selected tank
  double markersShownAt = -1;
};

// How long a notice stands on the screen.
const double NOTICE_SECONDS = 2.0;

// Says a line on screen, in place of the one there was, for the given time.
void showNotice(Notices& notices, const std::string& text, double seconds = NOTICE_SECONDS);
// Marks where the last right-click order goes, in place of the last marks;
// positions a few units apart are one mark.
void markOrder(Notices& notices, const Tesk::vec3& position, bool attack);
// The session's hook for the player's orders (`user`: the Notices): marks
// an OrderAttack or OrderMove event's position.
void markOrderEvent(const BattleEvent& event, void* notices);
// The session's hook for the battle's desertions (`user`: the Notices):
// says "A blue tank deserted: 3 of 5" for a Deserted event.
void sayDesertion(const BattleEvent& event, void* notices);
// Starts the notices' times at the frame that first shows them, and forgets
// those that have stood their time. Called once a frame with the
// monotonic clock.
void ageNotices(Notices& notices, double now);
