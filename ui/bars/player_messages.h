#pragma once
// What every window that shows a player in a CVideoControl does alike: the
// player's events become messages to the window that owns the video area,
// and the area's gestures become view requests to the player.
#include <cstdint>

#include "engine/vlc_player.h"
#include "platform/messages.h"

namespace kuvo {

// The player's event sink for such a window (any thread; only posts): the
// end of the media (marked msg::kNaturalEndParam), pause, play (with the
// length), and the position.
void PostPlayerEventToOwner(CVlcPlayer* player, uint32_t code, uintptr_t wParam, intptr_t lParam);

// A drag, fling or wheel message of the video area handed to `player`;
// any other message is left alone.
void ApplyViewGesture(CVlcPlayer& player, const WindowMessage& m);

}  // namespace kuvo
