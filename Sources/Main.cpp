#include "Game.h"

int main() { return runGame(); }
