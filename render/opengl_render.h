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
//      nothing will ever be drawn. Notifications (kFrameDrawn after every view
//      step, kScreenshotSaved or kScreenshotFailed) are posted to `pNotify`,
//      by default the window. `recorders` makes the recorder of each screen
//      recording; without it StartRecord refuses.
//   2. Per opened file, while nothing draws: BuildModels(camera type, frame
//      size, lens tables), then SetMode.
//   3. On the thread that will draw (the engine's video-output thread for
//      video, the user-interface thread for a still image) call InitShader():
//      it creates the GL context there and keeps it current on that thread.
//      Video: SetVideoFrame(width, height) once the frame size is known,
//      then RenderFrame(bgraPixels) per frame (32-bit BGRA, top row first).
//      Still: LoadImageFile(path), then RenderFrame(nullptr) per redraw.
//   4. On the same drawing thread call ReleaseGL() when it stops drawing (the
//      engine's cleanup callback, or before the next file). The context is
//      then current nowhere and gone; the next InitShader, on any thread,
//      starts afresh. Destroy the renderer after ReleaseGL.
// From the user-interface thread, while another thread draws: SetMode,
// SetUpsideDown, RequestScreenshot, ApplyViewInput, RequestReset and
// CurrentFov are safe; the camera state is shared under one lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "render/frame_recorder.h"
#include "render/view_modes.h"

class QObject;
class QWindow;

namespace kuvo {

class CGlWindowContext;

class COpenglRender {
 public:
  explicit COpenglRender(QWindow* pWindow, QObject* pNotify = nullptr, FrameRecorderFactory recorders = {});
  ~COpenglRender();
  COpenglRender(const COpenglRender&) = delete;
  COpenglRender& operator=(const COpenglRender&) = delete;

  // User-interface thread, while no frame is drawn.
  void BuildModels(int nCamera, int nWidth, int nHeight, const float* pTableA, const float* pTableB);
  // 0, -1 null path, -2 the file did not load, -3 out of memory.
  int LoadImageFile(const char* pPath);

  // User-interface thread, any time.
  void SetMode(int nMode);
  void SetUpsideDown(bool bValue);
  // The next drawn frame is written to `path` (its extension picks the
  // format) through a SafeOutput: an existing file is replaced only when
  // asked. kScreenshotSaved or kScreenshotFailed is posted afterwards.
  void RequestScreenshot(const std::string& path, bool replaceExisting = false);
  // Why the last screenshot failed ("" after one that was written).
  std::string ScreenshotError();
  void ApplyViewInput(ViewRequests& requests, float fDiagonal);
  void RequestReset(ViewRequests& requests);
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
  bool RedrawVideoIfMoved(const void* pPixels);
  // User-interface thread: the next of those draws in any case (the window
  // was uncovered and shows what covered it).
  void RequestRedraw() { bRedrawRequest.store(true); }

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
  // Finishes the file and posts kRecordSaved with wParam 0 when it is
  // complete, else the recorder's failure code. Nothing when not recording.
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
  bool DrawFrame(const void* pPixels, bool bOnlyIfMoved);
  // Viewport, state and the draw call of the current mesh.
  void DrawMesh(int nShownMode, int nWidth, int nHeight, bool bUpsideDown);
  void UploadFrame(const void* pPixels);
  void ScreenshotStep(int nWidth, int nHeight);
  void RecordStep(int nWidth, int nHeight);
  // With recordLock held.
  void FinishRecording();
  void PostNotification(uint32_t nMsg);

  QWindow* hWnd;
  QObject* pNotify;
  std::unique_ptr<CGlWindowContext> pContext;
  std::unique_ptr<CViewModes> pViews;
  // Guards the meshes' camera state and the upside-down flag.
  std::mutex viewLock;
  std::atomic<CShapeModel*> pCurModel{nullptr};

  std::mutex shotLock;  // guards strShotPath, bShotReplace, strShotError
  std::string strShotPath;
  bool bShotReplace = false;
  std::string strShotError;
  std::atomic<bool> bShotRequest{false};
  std::atomic<bool> bRedrawRequest{false};

  // Serialises StartRecord, StopRecord and the per-frame capture: they share
  // the recorder and the capture buffer.
  std::mutex recordLock;
  FrameRecorderFactory makeRecorder;
  std::unique_ptr<IFrameRecorder> pEncoder;
  bool bRecording = false;
  std::string strRecordError;  // with recordLock held
  std::vector<uint8_t> pCapture;  // the drawn picture as read back, last row first
  ScreenRecordStats lastRecordStats;

  std::unique_ptr<uint8_t[]> pImage;
  size_t nImageBytes = 0;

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
