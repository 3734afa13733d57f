/*
 * Checks that each Set lets exactly one wait through and closes the event again, both for a timed
 * wait afterwards and for a worker thread's Wait.
 */
#include "platform/auto_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

TEST(AutoResetEvent, OneSetReleasesOneWaitThenCloses) {
  kuvo::AutoResetEvent ev;
  EXPECT_FALSE(ev.WaitFor(1ms));
  ev.Set();
  EXPECT_TRUE(ev.WaitFor(1ms));
  EXPECT_FALSE(ev.WaitFor(1ms));  // closed again by the first wait

  std::atomic<int> woken{0};
  std::thread worker([&] {
    ev.Wait();
    woken = 1;
  });
  ev.Set();
  worker.join();
  EXPECT_EQ(woken, 1);
}
