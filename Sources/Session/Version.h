#pragma once

// The game's version, as the build names it: what a demo's header records
// and what --version says.

// "Brastel! X.Y.Z".
const char* versionLine();
// The game's version, as "X.Y.Z".
const char* gameVersion();
