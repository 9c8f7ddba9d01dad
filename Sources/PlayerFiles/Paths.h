#pragma once

#include <string>

// The few things the player's files need of a path: its folder, its last
// name, and a folder made when it is missing.

// The folder part of a path: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);
// The part after the last slash: the path itself when it has none.
std::string nameOf(const std::string& path);
// Makes a folder with its parents when missing; false with *problem naming
// it and what is wrong when it cannot.
bool makeFolder(const std::string& folder, std::string* problem);
