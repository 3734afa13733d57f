#pragma once
// A parent widget that records the window messages its children post.
#include <QCoreApplication>
#include <QWidget>

#include <vector>

#include "platform/messages.h"

namespace kuvo::kittest {

struct Recorded {
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
};

class MessageRecorder : public QWidget {
 public:
  std::vector<Recorded> messages;
  // Delivers what was posted and returns it, emptying the record.
  std::vector<Recorded> Take() {
    QCoreApplication::sendPostedEvents(this);
    std::vector<Recorded> out;
    out.swap(messages);
    return out;
  }

 protected:
  bool event(QEvent* e) override {
    if (const WindowMessage* m = AsWindowMessage(e)) {
      messages.push_back({m->msg(), m->wParam(), m->lParam()});
      return true;
    }
    return QWidget::event(e);
  }
};

}  // namespace kuvo::kittest
