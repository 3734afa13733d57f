/*
 * Two helpers shared by windows that show a player. One forwards the player's events as messages
 * posted to the widget that owns its video window; the other applies the video area's drag, fling
 * and wheel messages to the player.
 */
#include "ui/bars/player_messages.h"

namespace kuvo {

void PostPlayerEventToOwner(CVlcPlayer* player, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  IVideoWindow* video = player->VideoWindow();
  QObject* owner = video ? video->Owner() : nullptr;
  // With no video window or no owner the event is dropped.
  if (!owner) return;
  switch (code) {
    case PLAYER_END:
      // The end event carries kNaturalEndParam instead of the caller's lParam, and pause always
      // carries 0.
      PostWindowMessage(owner, msg::kPlayerEvent, PLAYER_END, msg::kNaturalEndParam);
      break;
    case PLAYER_PAUSED:
      PostWindowMessage(owner, msg::kPlayerEvent, PLAYER_PAUSED, 0);
      break;
    case PLAYER_PLAYING:
      PostWindowMessage(owner, msg::kPlayerEvent, PLAYER_PLAYING, lParam);
      break;
    case PLAYER_SHOWING:
      PostWindowMessage(owner, msg::kPlayerEvent, PLAYER_SHOWING, lParam);
      break;
    case PLAYER_POSITION:
      // The position moves from wParam into lParam, with wParam 0.
      PostWindowMessage(owner, msg::kPlayerPosition, 0, static_cast<intptr_t>(wParam));
      break;
    default:
      break;
  }
}

void ApplyViewGesture(CVlcPlayer& player, const WindowMessage& m) {
  // Drag and fling carry a pointer to the video area's two values, which
  // live as long as the area.
  const auto* values = reinterpret_cast<const float*>(m.lParam());
  switch (m.msg()) {
    case msg::kDrag:
      player.SetDrag(values[0], values[1]);
      break;
    case msg::kFling:
      player.SetFling(values[0], values[1]);
      break;
    case msg::kWheel:
      // For the wheel, lParam is the zoom step itself, not a pointer.
      player.SetZoom(static_cast<int>(m.lParam()));
      break;
    default:
      break;
  }
}

}  // namespace kuvo
