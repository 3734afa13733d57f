#pragma once
// COpenglRender: draws each frame (a video frame or a still image) as one
// texture on the mesh of the current view mode, with OpenGL 2.0 shaders that
// blend the two fisheye lenses across their seam, and reads the drawn picture
// back for screenshots.
//
// How a caller drives it:
//   1. Create the renderer on the user-interface thread with the video
//      window (a QWindow; embed it with QWidget::createWindowContainer;
//      without one, null, nothing is ever drawn). The
//      constructor probes the driver: NGLMajor() < 2 means no OpenGL 2.0 and
//      nothing will ever be drawn. The hooks say where its news go and how
//      recordings and screenshots are written (RenderHooks).
//   2. Per opened file, while nothing draws: BuildModels(camera type, frame
//      size, lens tables), then SetMode.
//   3. On the thread that will draw (the engine's video-output thread for
//      video, the user-interface thread for a still image) call InitShader():
//      it creates the GL context there and keeps it current on that thread.
//      Video: SetVideoFrame(width, height) once the frame size is known,
//      then RenderFrame(bgraPixels) per frame (32-bit BGRA, top row first).
//      Still: SetStillImage(picture), then RenderFrame(nullptr) per redraw.
//   4. On the same drawing thread call ReleaseGL() when it stops drawing (the
//      engine's cleanup callback, or before the next file). The context is
//      then current nowhere and gone; the next InitShader, on any thread,
//      starts afresh. Destroy the renderer after ReleaseGL.
// From the user-interface thread, while another thread draws: SetMode,
// SetUpsideDown, RequestScreenshot, ApplyViewInput, RequestReset and
// CurrentFov are safe; the camera state is shared under one lock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/auto_reset_event.h"
#include "render/frame_recorder.h"
#include "render/view_modes.h"

class QWindow;

namespace kuvo {

class CGlWindowContext;

// What the renderer tells its owner, in the order it happens.
enum class RenderEvent {
  kFrameDrawn,       // the view was stepped for a frame (once per drawn frame)
  kScreenshotSaved,  // the requested screenshot was written
  kScreenshotFailed,  // it was not (ScreenshotError says why)
  kRecordSaved,      // a recording ended; the value is 0 when its file is complete, else the recorder's code
};
// Called on the thread that draws (kFrameDrawn, the screenshot's) or that
// stops the recording (kRecordSaved): it must only hand the news on.
using RenderNotify = std::function<void(RenderEvent event, int value)>;

// A still picture to show: 24-bit BGR rows padded to 4 bytes, top row first.
struct StillPicture {
  std::unique_ptr<uint8_t[]> pixels;
  size_t nBytes = 0;
  int nWidth = 0;
  int nHeight = 0;
};

// A drawn picture as read back: 32-bit BGRX rows of nStride bytes, the last
// row first.
struct ReadBackPicture {
  const uint8_t* pPixels = nullptr;
  int nWidth = 0;
  int nHeight = 0;
  int nStride = 0;
};
// Writes a screenshot as `path`, replacing a file of that name only when
// asked; returns "" or why it could not.
using ScreenshotWriter =
    std::function<std::string(const ReadBackPicture& picture, const std::string& path, bool replaceExisting)>;

// What the renderer's owner gives it. Each may be empty: no news, no
// recording (StartRecord refuses), no screenshot (each request fails).
struct RenderHooks {
  RenderNotify notify;
  FrameRecorderFactory recorders;
  ScreenshotWriter screenshots;
};

// Plain words for a result of InitShader.
const char* DescribeInitShaderResult(int code);

class COpenglRender {
 public:
  explicit COpenglRender(QWindow* pWindow, RenderHooks hooks = {});
  ~COpenglRender();
  COpenglRender(const COpenglRender&) = delete;
  COpenglRender& operator=(const COpenglRender&) = delete;

  // User-interface thread, while no frame is drawn.
  void BuildModels(int nCamera, int nWidth, int nHeight, const float* pTableA, const float* pTableB);
  // From now on frames show this still picture.
  void SetStillImage(StillPicture picture);

  // User-interface thread, any time.
  void SetMode(int nMode);
  void SetUpsideDown(bool bValue);
  // The next drawn frame is written to `path` (its extension picks the
  // format) by the hooks' writer: an existing file is replaced only when
  // asked. kScreenshotSaved or kScreenshotFailed is reported afterwards.
  void RequestScreenshot(const std::string& path, bool replaceExisting = false);
  // Why the last screenshot failed ("" after one that was written).
  std::string ScreenshotError();
  void ApplyViewInput(ViewRequests& requests, float fDiagonal);
  void RequestReset(ViewRequests& requests);
  // The user's view input, collected between two redraws and applied by
  // ApplyPendingViewInput. Only the user-interface thread touches it.
  // Nothing pending; a zoom starts from the current field of view.
  void ClearViewInput();
  // Zoom steps between two frames build on the zoom still pending, not on
  // the field of view the next frame will change.
  void AddZoom(float fStep);
  // Mouse moves come faster than frames: moves between two redraws add up.
  void AddDrag(float dx, float dy);
  void SetFling(float vx, float vy);
  void ApplyPendingViewInput(float fDiagonal) { ApplyViewInput(pendingInput, fDiagonal); }
  // Drops drag and fling, points the camera back at its start.
  void ResetView();
  const ViewRequests& PendingViewInput() const { return pendingInput; }
  // Field of view a zoom request starts from.
  float CurrentFov();
  // Points the camera of a mode directly, for views chosen from outside:
  // yaw and pitch in degrees, the field of view through the mode's clamp;
  // an empty value keeps the mode's own.
  void SetCamera(int nMode, std::optional<float> fYaw, std::optional<float> fPitch,
                 std::optional<float> fFov);
  // The camera of a mode in SetCamera's terms; empty for a mode without one.
  struct CameraAngles {
    float fYaw, fPitch, fFov;
  };
  std::optional<CameraAngles> CameraOf(int nMode);

  // Drawing thread.
  // 0 ready, 1 the driver lacks OpenGL 2.0, -1 GLEW failed, -2 a shader did not build.
  int InitShader();
  void ReleaseGL();
  // Frames from now on are video frames of this size.
  void SetVideoFrame(int nWidth, int nHeight);
  // Makes ready what the first video frame's drawing would otherwise make:
  // the texture's storage at the frame's size and the driver's code for the
  // program in this state (a software driver builds it at the first draw,
  // not when the program links), so that work overlaps the decoding of the
  // first picture. Draws into the back buffer and presents nothing.
  void PrepareVideoFrame();
  // Draws one frame; pPixels is the video frame, ignored for a still image.
  void RenderFrame(const void* pPixels);
  // Steps the view and draws only when the picture would differ from the
  // one shown (the view turned, zoomed, flung, the mode, direction or
  // window size changed, or a screenshot is asked for): a still image, or
  // a paused video's picture shown again. Returns whether it drew.
  bool RedrawStillIfMoved();
  // `pixels` gives the frame when it is drawn, and is not called otherwise.
  bool RedrawVideoIfMoved(const std::function<const void*()>& pixels);
  // User-interface thread: the next of those draws in any case (the window
  // was uncovered and shows what covered it).
  void RequestRedraw() {
    bRedrawRequest.store(true);
    WakeDrawing();
  }
  // Drawing thread: waits until the picture may have to be drawn again (a
  // view request, a mode or window change, a redraw, screenshot or
  // recording asked for, or WakeDrawing) or `longest` has passed. Whoever
  // supplies the frames holds a picture that is shown again here instead
  // of handing it over and over. True when woken.
  bool WaitForChange(std::chrono::milliseconds longest) { return evChange.WaitFor(longest); }
  // Any thread: ends the current or next WaitForChange.
  void WakeDrawing() { evChange.Set(); }

  // Screen recording, from the user-interface thread. The drawn view is
  // read back after each frame that is due at the recording's rate and
  // encoded into `output` with the sound of `source` from `startMs` on.
  // 0; -1 already recording; -4 no recorder (none can be made); -5 the
  // recorder did not open (no converter library, no video track, file not
  // writable); -6 the source's sound could not be positioned.
  int StartRecord(const std::string& source, const std::string& output, uint32_t startMs);
  // Why the last StartRecord, or the end of the last recording, failed:
  // what the system said (a read-only folder, a full disk) or what went
  // wrong; empty after a success.
  std::string RecordError();
  // Finishes the file and reports kRecordSaved with 0 when it is complete,
  // else the recorder's failure code. Nothing when not recording.
  void StopRecord();
  bool IsRecording();
  // Pictures handed to the encoder, dropped by it and written, of the
  // recording that runs or ran last.
  ScreenRecordStats RecordStats();

  // Major OpenGL version of the driver, probed by the constructor; below 2
  // nothing is ever drawn.
  int NGLMajor() const { return nGLMajor; }
  bool UsesBlendingShader() const { return bBlendingProgram; }
  int ShownMode() const { return nMode.load(); }
  CViewModes& Views() { return *pViews; }

 private:
  void SwitchMode(int nNewMode);
  void UpdateMatrices(CShapeModel& model, int nShownMode);
  bool DrawFrame(const std::function<const void*()>& pixels, bool bOnlyIfMoved);
  // Viewport, state and the draw call of the current mesh.
  void DrawMesh(int nShownMode, int nWidth, int nHeight, bool bUpsideDown);
  void UploadFrame(const void* pPixels);
  void ScreenshotStep(int nWidth, int nHeight);
  void RecordStep(int nWidth, int nHeight);
  // With recordLock held.
  void FinishRecording();
  void Notify(RenderEvent event, int value = 0);

  QWindow* hWnd;
  RenderHooks hooks;
  AutoResetEvent evChange;  // set by anything that may change the picture
  std::unique_ptr<CGlWindowContext> pContext;
  std::unique_ptr<CViewModes> pViews;
  // Guards the meshes' camera state and the upside-down flag.
  std::mutex viewLock;
  std::atomic<CShapeModel*> pCurModel{nullptr};

  ViewRequests pendingInput;  // user-interface thread only

  std::mutex shotLock;  // guards strShotPath, bShotReplace, strShotError
  std::string strShotPath;
  bool bShotReplace = false;
  std::string strShotError;
  std::atomic<bool> bShotRequest{false};
  std::atomic<bool> bRedrawRequest{false};

  // Serialises StartRecord, StopRecord and the per-frame capture: they share
  // the recorder and the capture buffer.
  std::mutex recordLock;
  std::unique_ptr<IFrameRecorder> pEncoder;
  bool bRecording = false;
  std::string strRecordError;  // with recordLock held
  std::vector<uint8_t> pCapture;  // the drawn picture as read back, last row first
  ScreenRecordStats lastRecordStats;

  StillPicture still;

  int nVertexShader = -1;
  int nFragmentShader = -1;
  int nProgram = -1;
  int nAttrPosition = -1;
  int nAttrUV = -1;
  int nAttrUVB = -1;
  int nUniM = -1;
  int nUniP = -1;
  unsigned nTexture = 0;
  bool bHasTexture = false;
  std::atomic<int> nMode{-1};
  std::atomic<int> nPendingMode{kModeQuad};
  int nTexWidth = 1;
  int nTexHeight = 1;
  int nAllocWidth = 0;   // size the texture was defined with
  int nAllocHeight = 0;
  int nDrawnWidth = 0;   // window size of the previous frame
  int nDrawnHeight = 0;
  float mView[16] = {};
  float mProj[16] = {};
  float mDrawnView[16] = {};  // matrices of the frame last drawn
  float mDrawnProj[16] = {};
  bool bDrawnUpsideDown = false;
  bool bUVChanged = false;
  float fFallbackFov = 90.0f;
  int nQuadIndexCount = 6;
  const uint16_t* pDrawIndices = nullptr;
  int nDrawCount = 0;
  bool bVideo = false;
  bool bInitialised = false;
  bool bTexAlloc = false;
  bool bBlendingProgram = false;
  int nGLMajor = 0;
};

}  // namespace kuvo
