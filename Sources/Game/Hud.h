#pragma once

#include "Draw/Overlay.h"

struct Assets;
struct Input;
struct Notices;
struct Session;
struct View;

// What the overlay shows, taken from the run's state, and the overlay drawn
// with the run's fonts.

// The model of the session and input as they stand, at the given elapsed
// time (the game's: the intro's seconds, then 8 plus the battle's).
OverlayModel overlayModel(const Session& session, const Input& input, double elapsed);
// Adds the notices standing now, the order's marks placed where the view
// shows their points (those behind the eye left out).
void addNotices(OverlayModel& model, const Notices& notices, const View& view);
// The fonts and the text renderer the assets loaded, as the overlay takes them.
OverlayText overlayText(const Assets& assets);
// Draws the overlay with the assets' fonts, laid out for the view's window.
void drawOverlay(const Assets& assets, const View& view, const OverlayModel& model);
