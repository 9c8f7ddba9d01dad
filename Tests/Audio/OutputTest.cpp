#include <gtest/gtest.h>

#include "AudioTestSupport.h"

using namespace AudioTest;

TEST(SoundOutput, Placeholder) {}
