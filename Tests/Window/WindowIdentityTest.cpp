// What a window tells the desktop about itself: its class, its process, its
// title in UTF-8 and its icon, read back from the X server as docks and task
// switchers read them.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <Tesk/Display.h>
#include <Tesk/System.h>
#include <unistd.h>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace Tesk;
using namespace TestSupport;

TEST(WindowIdentity, ClassProcessUtf8TitleAndIconInEverySize) {
  REQUIRE_DISPLAY();
  System::setName("Brästel ");
  initDisplays();
  // Two pictures: 2 x 1 and 1 x 2, with alpha and the top bit set, which a
  // sign-extending copy into Xlib's longs would spoil.
  const uint32_t wide[] = {0xFF102030u, 0x80FFEEDDu};
  const uint32_t tall[] = {0x00000000u, 0xFFFFFFFFu};
  WindowIcon icons[2];
  icons[0] = {2, 1, wide};
  icons[1] = {1, 2, tall};
  WindowOptions options;
  options.title = "Fenster";
  options.width = 320;
  options.height = 240;
  options.className = "Brastel";
  options.instanceName = "brastel";
  options.icons = icons;
  options.iconCount = 2;
  const int id = System::createWindow(options);
  const unsigned long window = System::windowHandle(id);
  ASSERT_TRUE(waitViewable(window));

  EXPECT_EQ(windowBytesProperty(window, "WM_CLASS"), std::string("brastel\0Brastel\0", 16));
  EXPECT_EQ(windowNumbersProperty(window, "_NET_WM_PID"), std::vector<unsigned long>{(unsigned long)getpid()});
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(windowBytesProperty(window, "WM_CLIENT_MACHINE"), host);
  EXPECT_EQ(windowBytesProperty(window, "_NET_WM_NAME"), "Brästel Fenster");
  EXPECT_EQ(windowBytesProperty(window, "_NET_WM_ICON_NAME"), "Brästel Fenster");
  EXPECT_EQ(windowNumbersProperty(window, "_NET_WM_ICON"),
            (std::vector<unsigned long>{2, 1, 0xFF102030u, 0x80FFEEDDu, 1, 2, 0x00000000u, 0xFFFFFFFFu}));
  EXPECT_EQ(windowAtomsProperty(window, "_NET_WM_STATE"), std::vector<std::string>{});
}

// Without a class or an icon nothing of them is set; the process and the
// title are always there.
TEST(WindowIdentity, AWindowWithoutClassOrIconHasNeither) {
  REQUIRE_DISPLAY();
  System::setName("Plain");
  initDisplays();
  WindowOptions options;
  options.width = 320;
  options.height = 240;
  const unsigned long window = System::windowHandle(System::createWindow(options));
  ASSERT_TRUE(waitViewable(window));
  EXPECT_EQ(windowBytesProperty(window, "WM_CLASS"), "");
  EXPECT_TRUE(windowNumbersProperty(window, "_NET_WM_ICON").empty());
  EXPECT_EQ(windowNumbersProperty(window, "_NET_WM_PID"), std::vector<unsigned long>{(unsigned long)getpid()});
  EXPECT_EQ(windowBytesProperty(window, "_NET_WM_NAME"), "Plain");
}
