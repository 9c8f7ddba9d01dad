/*
 * Tells which geometry and which demo format version an action kind needs.
 */
#include "Session/PlayerAction.h"

bool actionHasRay(PlayerAction::Kind kind) {
  return kind == PlayerAction::Hover || kind == PlayerAction::Select || kind == PlayerAction::Command ||
         kind == PlayerAction::SelectSide;
}

bool actionHasBox(PlayerAction::Kind kind) { return kind == PlayerAction::BoxSelect || kind == PlayerAction::SelectSide; }

// Relies on the enum's order: NewWar (8) gives 1, BoxSelect (9) gives 2.
uint32_t actionFormatVersion(PlayerAction::Kind kind) { return kind >= PlayerAction::BoxSelect ? 2 : 1; }
