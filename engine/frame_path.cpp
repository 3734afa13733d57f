#include "engine/frame_path.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "calibration/picture_limits.h"
#include "engine/frame_size.h"
#include "engine/vlc_player.h"
#include "render/opengl_render.h"

namespace kuvo {

namespace {

// Longest a paused picture is held in the display callback before the
// engine may show it again: whatever the player asks of the engine lets it
// go at once, this bounds anything else the engine might wait for.
constexpr auto kLongestHold = std::chrono::milliseconds(500);

// The engine opens a video output for each hardware decoder it tries and
// closes it again when that decoder is refused; only the output of a
// picture decoded in software (a planar YUV layout) is sure to be kept, so
// only there is the first frame's drawing made ready in advance.
bool IsDecodedInSoftware(const char* chroma) {
  static constexpr const char* kSoftwareLayouts[] = {"I420", "J420", "YV12", "NV12", "I422", "J422",
                                                     "I444", "J444", "I0AL", "I2AL", "I4AL"};
  for (const char* layout : kSoftwareLayouts) {
    if (!std::memcmp(chroma, layout, 4)) return true;
  }
  return false;
}

// libvlc calls the format callback with the opaque pointer given at
// connection (the player) for every video output it opens, and the other
// callbacks with what the format callback stored (the frame context).
unsigned Format(void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                unsigned* lines) {
  auto* player = static_cast<CVlcPlayer*>(*opaque);
  COpenglRender* render = player->Renderer();
  std::printf("in vout_format\n");
  std::printf("glRender instance:%p\n", static_cast<void*>(render));

  auto* context = new (std::nothrow) FrameContext{};
  if (!context) return 0;
  *opaque = context;
  const FrameSize size = FitFrameToPicture({*width, *height}, player->FrameWidth(), player->FrameHeight());
  // A frame beyond the program's limit is refused before its buffer is
  // sized (width x height x 4 would not even fit the 32-bit count).
  if (!PictureSizeAllowed(size.width, size.height)) {
    std::fprintf(stderr, "frame of %u x %u refused: larger than the program shows\n", size.width, size.height);
    delete context;
    *opaque = player;
    return 0;
  }
  // Full-range pictures are taken as they come; any other layout is asked
  // for as I420, which the engine converts to.
  const bool fullRange = !std::memcmp(chroma, "J420", 4);
  if (!context->picture.Allocate(size.width, size.height, fullRange)) {
    std::fprintf(stderr, "no memory for frames of %u x %u\n", size.width, size.height);
    delete context;
    *opaque = player;
    return 0;
  }
  context->pRender = render;
  context->pPlayer = player;
  context->nMedia = player->MediaNumber();
  if (render) {
    render->InitShader();
    render->SetVideoFrame(static_cast<int>(size.width), static_cast<int>(size.height));
    if (IsDecodedInSoftware(chroma)) render->PrepareVideoFrame();
  }

  std::memcpy(chroma, fullRange ? "J420" : "I420", 4);
  *width = size.width;
  *height = size.height;
  for (int plane = 0; plane < 3; ++plane) {
    pitches[plane] = context->picture.Pitch(plane);
    lines[plane] = context->picture.Lines(plane);
  }
  return 1;
}

void Cleanup(void* opaque) {
  std::printf("in vout_cleanup\n");
  auto* context = static_cast<FrameContext*>(opaque);
  if (!context) return;
  if (context->pRender) context->pRender->ReleaseGL();
  delete context;
}

void* Lock(void* opaque, void** planes) {
  const CYuvPicture& picture = static_cast<FrameContext*>(opaque)->picture;
  for (int plane = 0; plane < 3; ++plane) planes[plane] = picture.Plane(plane);
  return nullptr;
}

void Unlock(void*, void*, void* const*) {}

void Display(void* opaque, void*) {
  auto* context = static_cast<FrameContext*>(opaque);
  const auto start = std::chrono::steady_clock::now();
  context->pPlayer->NotePictureShown();
  CYuvPicture& picture = context->picture;
  // Drawing ends before the engine may decode into the planes again. A
  // paused engine shows its last picture over and over: that one is
  // converted and drawn again only when the view moved.
  if (COpenglRender* render = context->pRender) {
    if (context->pPlayer->MayShowNewPicture()) {
      render->RenderFrame(picture.ToBgra());
    } else if (!render->RedrawVideoIfMoved([&picture] { return picture.ToBgra(); })) {
      // Held here, the engine neither copies the picture again nor wakes
      // every few milliseconds to do so; a change of view lets it go, and
      // the engine's next showing draws the change.
      if (context->pPlayer->MayHoldPausedPicture()) render->WaitForChange(kLongestHold);
      return;
    }
  } else {
    picture.ToBgra();
  }
  const auto spent = std::chrono::steady_clock::now() - start;
  context->pPlayer->NoteFrameDrawn(picture.Bgra(), picture.Width(), picture.Height(),
                                   std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
  if (!context->bShowing) {
    context->bShowing = true;
    context->pPlayer->NoteShowing(context->nMedia);
  }
}

}  // namespace

void FramePath::Connect(CVlcPlayer* player) {
  player->table.libvlc_video_set_format_callbacks(player->pMediaPlayer, Format, Cleanup);
  player->table.libvlc_video_set_callbacks(player->pMediaPlayer, Lock, Unlock, Display, player);
}

}  // namespace kuvo
