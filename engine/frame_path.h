#pragma once
// The path by which decoded pictures reach the renderer: the engine's video
// callbacks. They run on the engine's video-output thread; the GL context is
// current there from the format callback to the cleanup callback.
namespace kuvo {

class CVlcPlayer;

struct FramePath {
  // Sets the format and picture callbacks on the player's media player.
  static void Connect(CVlcPlayer* player);
};

}  // namespace kuvo
