#pragma once

namespace Tesk {

// A GL context that shares nothing with the windows' contexts, made current
// on the current window in place of the window's own; the platform provides
// it. A shader compiler keeps its working memory (its built-in functions and
// types) for as long as a context that compiled lives: compiled in a scratch
// context that then ends, that memory goes back to the system.
// False, with the window's context still current, where none can be made.
bool beginScratchContext();
// Makes the window's own context current again, destroys the scratch
// context and hands the heap it freed back to the system.
void endScratchContext();

}  // namespace Tesk
