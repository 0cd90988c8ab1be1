// The simulated desktop's own documented rules.
#include <gtest/gtest.h>

#include "simwin/simwin.h"

TEST(SimLayered, SetFailsWithoutLayeredStyle)
{
    sim::ResetDesktop();
    HWND w = sim::CreateForeignWindow({});
    EXPECT_FALSE(SetLayeredWindowAttributes(w, 0, 128, LWA_ALPHA));
}
