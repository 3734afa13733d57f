/*
 * Wraps (msg, wParam, lParam) in a Qt event and queues or delivers it; a null receiver sends
 * nothing.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QPointer>

namespace kuvo {

QEvent::Type WindowMessage::EventType() {
  // Registered on first call, then shared by every message.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostWindowMessage(QObject* receiver, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (!receiver) return;
  // postEvent is thread-safe and takes ownership of the event.
  QCoreApplication::postEvent(receiver, new WindowMessage(msg, wparam, lparam));
}

bool SendWindowMessage(QObject* receiver, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (!receiver) return false;
  // On the stack: sendEvent does not take ownership.
  WindowMessage m(msg, wparam, lparam);
  return QCoreApplication::sendEvent(receiver, &m);
}

}  // namespace kuvo
