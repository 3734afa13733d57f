#pragma once
// Messages between windows: (msg, wParam, lParam) carried by a Qt event.
// PostWindowMessage queues it for the receiver's thread and may be called
// from any thread (the engine's and the renderer's threads post through it);
// SendWindowMessage delivers it at once on the calling thread, which must be
// the receiver's own, so lParam may point at the caller's stack.
#include <QEvent>
#include <QObject>

#include <cstdint>

#include "platform/message_ids.h"

namespace kuvo {

class WindowMessage : public QEvent {
 public:
  WindowMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam)
      : QEvent(EventType()), msg_(msg), wparam_(wparam), lparam_(lparam) {}

  static QEvent::Type EventType();

  uint32_t msg() const { return msg_; }
  uintptr_t wParam() const { return wparam_; }
  intptr_t lParam() const { return lparam_; }

 private:
  uint32_t msg_;
  uintptr_t wparam_;
  intptr_t lparam_;
};

void PostWindowMessage(QObject* receiver, uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);
// Returns whether the receiver accepted the event.
bool SendWindowMessage(QObject* receiver, uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);

// The message an event carries, or null for any other event.
inline const WindowMessage* AsWindowMessage(const QEvent* e) {
  return e && e->type() == WindowMessage::EventType() ? static_cast<const WindowMessage*>(e) : nullptr;
}

// A window that takes messages: Base (a QObject class) whose event() hands
// each WindowMessage to OnWindowMessage and every other event to Base.
//   class CMyDlg : public WindowMessageReceiver<QWidget> { Q_OBJECT ... };
template <class Base>
class WindowMessageReceiver : public Base {
 public:
  using Base::Base;

 protected:
  // What event() answers for the message: whether it was taken.
  virtual bool OnWindowMessage(const WindowMessage& m) = 0;

  bool event(QEvent* e) override {
    if (const WindowMessage* m = AsWindowMessage(e)) return OnWindowMessage(*m);
    return Base::event(e);
  }
};

}  // namespace kuvo
