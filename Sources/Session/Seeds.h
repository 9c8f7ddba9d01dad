#pragma once

// The seed a war starts from: given on the command line or in BRASTEL_SEED,
// else taken from the clock.

// Reads a seed given as text (--seed, BRASTEL_SEED): true with *seed set
// when the whole text is a decimal integer in int's range.
bool parseSeed(const char* text, int* seed);
// A seed from the clock: its hundredths of a second modulo 2147483647.
int clockSeed(double now);
// The run's seed, logged as "Random seed N": the command line's (`given`,
// null when it gave none), else BRASTEL_SEED when set, else the clock's
// (clockSeed). A BRASTEL_SEED that is not an integer ends the program with a
// message and exit status 1.
int chooseSeed(double now, const int* given);
