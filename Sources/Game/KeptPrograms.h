#pragma once

#include <string>

#include <Tesk/Program.h>

// The shader programs as the driver linked them, kept in the player's cache
// for later starts: the shader compiler, once it has run, holds megabytes
// for the rest of the run, and a program loaded as linked never runs it.
struct KeptPrograms {
  std::string folder;  // where the programs are kept, as "KEY.program"
  bool failed = false;  // a program could not be kept: said once in the log
  Tesk::ProgramStore store = {};
};

// Keeps every program linked from now on in `folder` (made when missing),
// and loads it from there in later runs without compiling its shaders. A
// program the folder lacks, or whose file the driver does not take, is
// compiled and written anew (whole, or not at all); a folder that cannot be
// written costs only that, with one warning in the log. Those are compiled
// in a scratch context that ends with the link, so that even a first start
// does not keep the compiler's memory. `kept` must outlive every link.
void keepProgramsIn(KeptPrograms& kept, const std::string& folder);
