#include "Session/PlayerAction.h"

bool actionHasRay(PlayerAction::Kind kind) {
  return kind == PlayerAction::Hover || kind == PlayerAction::Select || kind == PlayerAction::Command;
}
