#pragma once

#include <set>
#include <string>

// The game installed with `cmake --install` from the build into a fresh
// folder below /tmp: returns the prefix, "" (after a test failure that
// shows cmake's output) when the install failed.
std::string installGame();

// Every path below root, relative to it; folders end with "/", symbolic
// links with " -> " and their target.
std::set<std::string> treeOf(const std::string& root);
