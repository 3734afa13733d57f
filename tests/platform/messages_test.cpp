/*
 * Checks three things. Window messages posted from another thread wait in the Qt event queue until
 * the receiver's thread processes events. They then arrive in posting order with their parameters
 * intact. A sent message is handled before the send returns.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
struct Recorder : QObject {
  struct Seen { uint32_t msg; uintptr_t w; intptr_t l; };
  std::vector<Seen> seen;
  // Records every event that AsWindowMessage recognises and passes the rest to QObject.
  bool event(QEvent* e) override {
    if (const auto* m = kuvo::AsWindowMessage(e)) {
      seen.push_back({m->msg(), m->wParam(), m->lParam()});
      return true;
    }
    return QObject::event(e);
  }
};
}  // namespace

TEST(Messages, PostFromAnotherThreadArrivesInOrderOnTheReceiversThread) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  Recorder r;
  std::thread t([&] {
    kuvo::PostWindowMessage(&r, kuvo::msg::kPlayerEvent, kuvo::msg::kPlayerPlaying, 3725000);
    kuvo::PostWindowMessage(&r, kuvo::msg::kPlayerPosition, 0, 42);
  });
  t.join();
  EXPECT_TRUE(r.seen.empty());  // posted, not delivered yet
  QCoreApplication::processEvents();
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0].msg, 0x4EEu);
  EXPECT_EQ(r.seen[0].w, 0x4ECu);
  EXPECT_EQ(r.seen[0].l, 3725000);
  EXPECT_EQ(r.seen[1].msg, 0x4D2u);

  // Send delivers at once, so lParam may point into the caller's stack.
  float drag[2] = {5.f, -10.f};
  // The recorder keeps the pointer itself, so the array only has to live through the call.
  EXPECT_TRUE(kuvo::SendWindowMessage(&r, kuvo::msg::kDrag, 0, reinterpret_cast<intptr_t>(drag)));
  ASSERT_EQ(r.seen.size(), 3u);
  EXPECT_EQ(reinterpret_cast<float*>(r.seen[2].l)[1], -10.f);
}
