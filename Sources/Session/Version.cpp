/*
 * Hands out the version as static strings.
 */
#include "Session/Version.h"

// Compiles only while BRASTEL_VERSION is a string literal.
const char* versionLine() { return "Brastel! " BRASTEL_VERSION; }

const char* gameVersion() { return BRASTEL_VERSION; }
