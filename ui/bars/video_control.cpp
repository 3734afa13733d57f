/*
 * Hosts a native OpenGL QWindow in the video area through a window container. Input from either
 * the surface or the widget reaches the same On* handlers. Those handlers track the press and a
 * clock to turn left-button moves into per-move drag deltas and a release into a fling speed, then
 * send or post messages to the owner, the parent widget. Dropped files wait in m_dropped until
 * TakeDroppedFiles collects them. ShowPlainImage switches between the surface and a still drawn by
 * paintEvent, and OnWindowMessage forwards renderer notifications to the owner.
 */
#include "ui/bars/video_control.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include "platform/messages.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
// The strip at the top of the video area that offers the floating panel.
constexpr qreal kPanelStrip = 30;
}  // namespace

// Null data or data without URLs gives an empty list, and URLs that are not local files are
// skipped.
QStringList LocalFilesOf(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

CVideoSurface::CVideoSurface(CVideoControl* control) : m_pControl(control) {
  setSurfaceType(QSurface::OpenGLSurface);
}

bool CVideoSurface::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      // Only left and right presses are handled, but every press is consumed here.
      if (m->button() == Qt::LeftButton) m_pControl->OnPress(m->position());
      if (m->button() == Qt::RightButton) m_pControl->OnRightClick();
      return true;
    }
    case QEvent::Expose:
      // The picture under a still image is not redrawn by itself.
      if (isExposed()) m_pControl->OnExposed();
      // Expose then goes on to the base QWindow handling.
      break;
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      // Every move is reported; buttonHeld tells OnMove whether a drag is still going on.
      m_pControl->OnMove(m->position(), m->buttons() & Qt::LeftButton);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton) m_pControl->OnRelease(m->position());
      return true;
    }
    case QEvent::Wheel:
      m_pControl->OnWheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
      return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDragMoveEvent*>(e);
      // The drag is accepted only if it names at least one local file.
      if (!LocalFilesOf(d->mimeData()).isEmpty()) d->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      const QStringList files = LocalFilesOf(d->mimeData());
      if (!files.isEmpty()) {
        d->acceptProposedAction();
        m_pControl->OnDrop(files);
      }
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Keys belong to the main window; the surface only has the focus.
      return QCoreApplication::sendEvent(m_pControl, e);
    default:
      break;
  }
  // The renderer's notifications may reach the surface: they are the area's.
  if (AsWindowMessage(e)) return QCoreApplication::sendEvent(m_pControl, e);
  return QWindow::event(e);
}

CVideoControl::CVideoControl(QWidget* parent) : WindowMessageReceiver(parent) {
  m_pSurface = new CVideoSurface(this);
  // The container is a child widget that covers the whole area; resizeEvent keeps its geometry
  // equal to rect().
  m_pContainer = QWidget::createWindowContainer(m_pSurface, this);
  m_pContainer->setFocusPolicy(Qt::StrongFocus);
  m_pContainer->setGeometry(rect());
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setMouseTracking(true);
  setAutoFillBackground(false);
  // The clock measures how long a press lasts, for the fling speed in OnRelease.
  m_clock.start();
}

CVideoControl::~CVideoControl() = default;

void CVideoControl::TakeFocus() {
  // While the surface is shown its container holds the focus; otherwise the widget itself does.
  if (m_pContainer->isVisible()) {
    m_pContainer->setFocus();
  } else {
    setFocus();
  }
}

void CVideoControl::ShowPlainImage(const QImage& image) {
  m_imgPlain = image;
  // The surface would cover the picture; it comes back for the renderer.
  m_pContainer->setVisible(image.isNull());
  update();
}

bool CVideoControl::AskPlainDisplay() {
  return ui::UiMessageBox(this, ui::LoadUiString(ui::kStrAskPlainDisplay), QString(), ui::BoxButtons::kOkCancel) ==
         ui::kBoxOk;
}

QStringList CVideoControl::TakeDroppedFiles() {
  QStringList files;
  // Swapping leaves m_dropped empty, so a second call returns nothing until the next drop.
  files.swap(m_dropped);
  return files;
}

void CVideoControl::OnPress(QPointF point) {
  m_bPressed = true;
  m_ptLast = m_ptPress = point;
  m_nPressTime = m_clock.elapsed();
  // The press is sent rather than posted, unlike most of the pointer notices below.
  SendWindowMessage(Owner(), msg::kLeftButtonDown);
}

void CVideoControl::OnRightClick() { PostWindowMessage(Owner(), msg::kCommand, msg::kCmdPopupMenu); }

void CVideoControl::OnExposed() {
  if (QWidget* owner = parentWidget()) owner->update();
}

void CVideoControl::OnMove(QPointF point, bool buttonHeld) {
  // A y of exactly 30 posts neither panel message.
  if (point.y() < kPanelStrip) {
    PostWindowMessage(Owner(), msg::kShowPanel);
  } else if (point.y() > kPanelStrip) {
    TakeFocus();
    // Away from the strip: the panel's hide timer runs from the last move.
    PostWindowMessage(Owner(), msg::kPanelLeave);
  }
  // After the panel's messages: in the full screen the top strip brings the
  // caption back first, and the panel only from below it, as over the window.
  PostWindowMessage(Owner(), msg::kVideoPointerMoved, static_cast<uintptr_t>(std::max(0.0, point.x())),
                    static_cast<intptr_t>(point.y()));
  // Drag values are scaled by 5 from the previous point. From (100,200) to (98,203) this gives x =
  // (100-98)*5 = 10 and y = (203-200)*5 = 15. The message carries a pointer to m_afDrag, which the
  // next move overwrites.
  if (m_bPressed && buttonHeld) {
    m_afDrag[0] = static_cast<float>((m_ptLast.x() - point.x()) * 5);
    m_afDrag[1] = static_cast<float>((point.y() - m_ptLast.y()) * 5);
    SendWindowMessage(Owner(), msg::kDrag, 0, reinterpret_cast<intptr_t>(m_afDrag));
    m_ptLast = point;
  }
}

void CVideoControl::OnRelease(QPointF point) {
  if (!m_bPressed) return;
  m_bPressed = false;
  const qint64 held = m_clock.elapsed() - m_nPressTime;
  // A press of no measurable length has no speed.
  if (held <= 0) return;
  // Speed per second over the whole press. Pressing at x 300 and releasing at 200 after 250 ms
  // gives (300-200)*1000/250 = 400; y uses the reverse order, as in OnMove.
  m_afFling[0] = static_cast<float>((m_ptPress.x() - point.x()) * 1000 / held);
  m_afFling[1] = static_cast<float>((point.y() - m_ptPress.y()) * 1000 / held);
  SendWindowMessage(Owner(), msg::kFling, 0, reinterpret_cast<intptr_t>(m_afFling));
}

// The sign is flipped, so a wheel turned away from the user (positive delta) is posted as a
// negative value.
void CVideoControl::OnWheel(int delta) { PostWindowMessage(Owner(), msg::kWheel, 0, -delta); }

void CVideoControl::OnDrop(const QStringList& paths) {
  // A newer drop replaces files that were not yet taken.
  m_dropped = paths;
  PostWindowMessage(Owner(), msg::kDropFiles);
}

bool CVideoControl::OnWindowMessage(const WindowMessage& m) {
  switch (m.msg()) {
    case msg::kFrameDrawn:
      // Frame notices are sent so the owner handles them at once; the save results below are
      // posted.
      SendWindowMessage(Owner(), m.msg(), m.wParam(), m.lParam());
      return true;
    case msg::kRecordSaved:
    case msg::kScreenshotSaved:
    case msg::kScreenshotFailed:
      PostWindowMessage(Owner(), m.msg(), m.wParam(), m.lParam());
      return true;
    default:
      // false leaves any other message to the default handling.
      return false;
  }
}

// These widget handlers feed the same gesture handlers as the surface when input reaches the
// widget itself, for example while the container is hidden for a plain image.
void CVideoControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnPress(e->position());
  if (e->button() == Qt::RightButton) OnRightClick();
}

void CVideoControl::mouseMoveEvent(QMouseEvent* e) { OnMove(e->position(), e->buttons() & Qt::LeftButton); }

void CVideoControl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnRelease(e->position());
}

void CVideoControl::wheelEvent(QWheelEvent* e) { OnWheel(e->angleDelta().y()); }

void CVideoControl::dragEnterEvent(QDragEnterEvent* e) {
  if (!LocalFilesOf(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void CVideoControl::dropEvent(QDropEvent* e) {
  const QStringList files = LocalFilesOf(e->mimeData());
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  OnDrop(files);
}

void CVideoControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With no still image the area is black behind the surface.
  if (m_imgPlain.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The still is stretched to the full area, so its aspect follows the widget.
  painter.drawImage(rect(), m_imgPlain);
}

// The container follows every resize so the surface always covers the area.
void CVideoControl::resizeEvent(QResizeEvent*) { m_pContainer->setGeometry(rect()); }

}  // namespace kuvo
