#include "render/opengl_render.h"

// GLEW first: it must see the GL headers before anything else does.
#include <GL/glew.h>

#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "render/gl_window_context.h"
#include "render/shader_sources.h"

namespace kuvo {

namespace {

// The flat quad of mode 6.
const float kQuadPositions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
const float kQuadUV[] = {1, 1, 0, 1, 1, 0, 0, 0};
const uint16_t kQuadIndices[] = {0, 1, 2, 1, 3, 2};

float Diagonal(int w, int h) { return static_cast<float>(std::sqrt(double(w) * w + double(h) * h)); }

// The major version is the first character of GL_VERSION ("2.1 Mesa ...").
int MajorVersion(const GLubyte* version) {
  if (!version || version[0] < '0' || version[0] > '9') return 0;
  return version[0] - '0';
}

const char* VersionText() {
  const GLubyte* v = glGetString(GL_VERSION);
  return v ? reinterpret_cast<const char*>(v) : "";
}

// Compiles one shader; on failure prints its log under `label` and returns 0.
GLuint Compile(GLenum type, const char* source, const char* format, int* name) {
  const GLuint shader = glCreateShader(type);
  *name = static_cast<int>(shader);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[256] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::printf(format, log);
    return 0;
  }
  return shader;
}

}  // namespace

const char* DescribeInitShaderResult(int code) {
  switch (code) {
    case 0: return "ready";
    case 1: return "the driver lacks OpenGL 2.0";
    case -1: return "GLEW could not load the OpenGL entry points";
    case -2: return "a shader did not build";
    default: return "an unknown result";
  }
}

COpenglRender::COpenglRender(QWindow* pWindow, RenderHooks hooksGiven)
    : hWnd(pWindow), hooks(std::move(hooksGiven)) {
  pContext = std::make_unique<CGlWindowContext>(hWnd, [this] { WakeDrawing(); });
  // Probe the driver once with a throw-away context.
  if (pContext->Create()) nGLMajor = MajorVersion(glGetString(GL_VERSION));
  pContext->Release();
  pViews = std::make_unique<CViewModes>(Diagonal(pContext->Width(), pContext->Height()));
}

COpenglRender::~COpenglRender() {
  StopRecord();
  pContext->Release();
  bInitialised = false;
}

int COpenglRender::StartRecord(const std::string& source, const std::string& output, uint32_t startMs) {
  std::lock_guard lock(recordLock);
  if (pEncoder) return -1;
  strRecordError = "out of memory";
  auto release = [&](int code) {
    pEncoder.reset();
    pCapture = {};
    return code;
  };
  if (hooks.recorders) pEncoder = hooks.recorders();
  if (!pEncoder) {
    strRecordError = "no recorder can be made (out of memory, or none was given)";
    return release(-4);
  }
  if (const int rc = pEncoder->OpenRecording(source.c_str(), output.c_str())) {
    strRecordError = pEncoder->Problem();
    return release(-5);
  }
  if (pEncoder->StartSoundAt(startMs) != 0) {
    pEncoder->CloseRecording();
    strRecordError = "the sound of the video cannot be read from the current time";
    return release(-6);
  }
  strRecordError.clear();
  bRecording = true;
  WakeDrawing();
  return 0;
}

void COpenglRender::FinishRecording() {
  bRecording = false;
  const int rc = pEncoder->CloseRecording();
  strRecordError = rc == 0 ? std::string() : pEncoder->Problem();
  lastRecordStats = pEncoder->Stats();
  pEncoder.reset();
  pCapture = {};
  Notify(RenderEvent::kRecordSaved, rc);
}

void COpenglRender::StopRecord() {
  std::lock_guard lock(recordLock);
  if (!bRecording || !pEncoder) return;
  FinishRecording();
}

std::string COpenglRender::RecordError() {
  std::lock_guard lock(recordLock);
  return strRecordError;
}

bool COpenglRender::IsRecording() {
  std::lock_guard lock(recordLock);
  return bRecording;
}

ScreenRecordStats COpenglRender::RecordStats() {
  std::lock_guard lock(recordLock);
  return pEncoder ? pEncoder->Stats() : lastRecordStats;
}

void COpenglRender::BuildModels(int nCamera, int nWidth, int nHeight, const float* pTableA,
                                const float* pTableB) {
  std::lock_guard lock(viewLock);
  pViews->BuildModels(nCamera, nWidth, nHeight, pTableA, pTableB);
}

void COpenglRender::SetMode(int nNewMode) {
  nPendingMode.store(nNewMode);
  const int shown = nMode.load();
  pCurModel.store(pViews->Model(shown >= 0 ? shown : nNewMode));
  WakeDrawing();
}

void COpenglRender::SetUpsideDown(bool bValue) {
  {
    std::lock_guard lock(viewLock);
    pViews->SetUpsideDown(bValue);
  }
  WakeDrawing();
}

void COpenglRender::RequestScreenshot(const std::string& path, bool replaceExisting) {
  std::lock_guard lock(shotLock);
  strShotPath = path;
  bShotReplace = replaceExisting;
  bShotRequest.store(true);
  WakeDrawing();
}

std::string COpenglRender::ScreenshotError() {
  std::lock_guard lock(shotLock);
  return strShotError;
}

void COpenglRender::ApplyViewInput(ViewRequests& requests, float fDiagonal) {
  // Called after every drawn frame: only a request that changes the view
  // wakes the drawing, else a held picture would be handed over again and
  // again.
  if (!requests.bZoom && !requests.bDrag && !requests.bFling) return;
  {
    std::lock_guard lock(viewLock);
    if (CShapeModel* m = pCurModel.load()) kuvo::ApplyViewInput(*m, nMode.load(), requests, fDiagonal);
  }
  WakeDrawing();
}

void COpenglRender::RequestReset(ViewRequests& requests) {
  {
    std::lock_guard lock(viewLock);
    if (CShapeModel* m = pCurModel.load()) kuvo::RequestReset(*m, requests);
  }
  WakeDrawing();
}

void COpenglRender::ClearViewInput() {
  pendingInput = ViewRequests();
  pendingInput.fZoomFov = CurrentFov();
}

void COpenglRender::AddZoom(float fStep) {
  const float from = pendingInput.bZoom ? pendingInput.fZoomFov : CurrentFov();
  pendingInput.fZoomFov = from + fStep;
  pendingInput.bZoom = true;
  WakeDrawing();
}

void COpenglRender::AddDrag(float dx, float dy) {
  pendingInput.fDragDx = pendingInput.bDrag ? pendingInput.fDragDx + dx : dx;
  pendingInput.fDragDy = pendingInput.bDrag ? pendingInput.fDragDy + dy : dy;
  pendingInput.bDrag = true;
  WakeDrawing();
}

void COpenglRender::SetFling(float vx, float vy) {
  pendingInput.fFlingVx = vx;
  pendingInput.fFlingVy = vy;
  pendingInput.bFling = true;
  WakeDrawing();
}

void COpenglRender::ResetView() {
  pendingInput.bDrag = pendingInput.bFling = false;
  pendingInput.fDragDx = pendingInput.fDragDy = pendingInput.fFlingVx = pendingInput.fFlingVy = 0.0f;
  RequestReset(pendingInput);
  pendingInput.fZoomFov = CurrentFov();
}

float COpenglRender::CurrentFov() {
  std::lock_guard lock(viewLock);
  CShapeModel* m = pCurModel.load();
  return m ? m->fFov : fFallbackFov;
}

void COpenglRender::SetCamera(int nForMode, std::optional<float> fYaw, std::optional<float> fPitch,
                              std::optional<float> fFov) {
  std::lock_guard lock(viewLock);
  CShapeModel* m = pViews->Model(nForMode);
  if (!m) return;
  if (fFov) m->SetFov(*fFov);
  if (nForMode == kModeLayer) {
    // The layer turns its table, one column per 2 degrees of azimuth.
    if (fYaw) m->fYaw = *fYaw / 2.0f;
  } else {
    if (fYaw) m->fYaw = *fYaw;
    if (fPitch) m->fPitch = *fPitch;
  }
  WakeDrawing();
}

std::optional<COpenglRender::CameraAngles> COpenglRender::CameraOf(int nForMode) {
  std::lock_guard lock(viewLock);
  const CShapeModel* m = pViews->Model(nForMode);
  if (!m) return std::nullopt;
  if (nForMode == kModeLayer) return CameraAngles{m->fYaw * 2.0f, 0.0f, m->fFov};
  return CameraAngles{m->fYaw, m->fPitch, m->fFov};
}

int COpenglRender::InitShader() {
  if (bInitialised) return 0;
  if (nGLMajor < 2) return 1;
  bTexAlloc = true;
  if (!pContext->Create()) {
    std::printf("Error: %s\n", "could not create an OpenGL context");
    return -1;
  }
  std::printf("Status: Using GL %s\n", VersionText());
  const GLenum glewStatus = glewInit();
  if (glewStatus != GLEW_OK) {
    std::printf("Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
    pContext->Release();
    bInitialised = false;
    return -1;
  }
  std::printf("Status: Using GLEW %s\n", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));

  bBlendingProgram = pViews->nCameraType == kCameraDualFisheye && pViews->bLensTables;
  const char* vertexSource = bBlendingProgram ? kBlendVertexShader : kPlainVertexShader;
  const char* fragmentSource = bBlendingProgram ? kBlendFragmentShader : kPlainFragmentShader;
  if (!Compile(GL_VERTEX_SHADER, vertexSource, "COpenglRender::InitShader[Vertex]:%s\n", &nVertexShader) ||
      !Compile(GL_FRAGMENT_SHADER, fragmentSource, "COpenglRender::InitShader[Fragment]:%s\n",
               &nFragmentShader)) {
    ReleaseGL();
    return -2;
  }
  nProgram = static_cast<int>(glCreateProgram());
  glAttachShader(nProgram, nVertexShader);
  glAttachShader(nProgram, nFragmentShader);
  glLinkProgram(nProgram);
  GLint linked = GL_FALSE;
  glGetProgramiv(nProgram, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[256] = {};
    glGetProgramInfoLog(nProgram, sizeof log, nullptr, log);
    std::printf("COpenglRender::InitShaders[Program]:%s\n", log);
    ReleaseGL();
    return -2;
  }
  nAttrPosition = glGetAttribLocation(nProgram, "a_Position");
  nAttrUV = glGetAttribLocation(nProgram, "a_UV");
  nAttrUVB = glGetAttribLocation(nProgram, "a_UVB");
  nUniM = glGetUniformLocation(nProgram, "u_MMatrix");
  nUniP = glGetUniformLocation(nProgram, "u_PMatrix");

  glGenTextures(1, &nTexture);
  bHasTexture = true;
  glBindTexture(GL_TEXTURE_2D, nTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // Vertically the frame does not wrap: repeating would blend its top and
  // bottom rows into a dot of wrong colour at each pole of a panorama.
  // Horizontally it does (the panorama's seam), so that stays repeating.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  bInitialised = true;
  return 0;
}

void COpenglRender::ReleaseGL() {
  if (pContext->Exists()) {
    if (nProgram != -1) {
      if (nVertexShader != -1) glDetachShader(nProgram, nVertexShader);
      if (nFragmentShader != -1) glDetachShader(nProgram, nFragmentShader);
      glDeleteProgram(nProgram);
    }
    if (nVertexShader != -1) glDeleteShader(nVertexShader);
    if (nFragmentShader != -1) glDeleteShader(nFragmentShader);
  }
  nProgram = nVertexShader = nFragmentShader = -1;
  // The texture goes with the context, and a still picture's pixels with
  // it: the next file loads its own.
  bHasTexture = false;
  still = StillPicture{};
  nAllocWidth = nAllocHeight = 0;
  // The next context has drawn nothing: its first picture is drawn in any
  // case, even a paused video's with the view as it was.
  nDrawnWidth = nDrawnHeight = 0;
  pContext->Release();
  bInitialised = false;
  nMode.store(-1);
}

void COpenglRender::SetVideoFrame(int nWidth, int nHeight) {
  nTexWidth = nWidth;
  nTexHeight = nHeight;
  bVideo = true;
}

void COpenglRender::SetStillImage(StillPicture picture) {
  still = std::move(picture);
  nTexWidth = still.nWidth;
  nTexHeight = still.nHeight;
  bVideo = false;
}

void COpenglRender::UploadFrame(const void* pPixels) {
  const void* source = bVideo ? pPixels : still.pixels.get();
  if (!source) return;
  const GLenum format = bVideo ? GL_BGRA : GL_BGR;
  const GLint internalFormat = bVideo ? GL_RGBA8 : GL_RGB;
  // A frame of another size than the texture's redefines it rather than
  // uploading into a texture of the wrong size.
  if (bTexAlloc || nAllocWidth != nTexWidth || nAllocHeight != nTexHeight) {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, nTexWidth, nTexHeight, 0, format, GL_UNSIGNED_BYTE,
                 source);
    bTexAlloc = false;
    nAllocWidth = nTexWidth;
    nAllocHeight = nTexHeight;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, nTexWidth, nTexHeight, format, GL_UNSIGNED_BYTE, source);
  }
}

void COpenglRender::SwitchMode(int nNewMode) {
  CShapeModel* m = pViews->Model(nNewMode);
  if (m) {
    pCurModel.store(m);
    pViews->EnterMode(nNewMode);
    glEnableVertexAttribArray(nAttrUV);
    glVertexAttribPointer(nAttrUV, 2, GL_FLOAT, GL_FALSE, 0, m->pUV.get());
    glEnableVertexAttribArray(nAttrPosition);
    glVertexAttribPointer(nAttrPosition, 3, GL_FLOAT, GL_FALSE, 0, m->pVertices.get());
    if (nAttrUVB >= 0) {
      // Only the spheres carry back-lens coordinates; elsewhere the array is
      // switched off so it never points at another mesh.
      if (nNewMode <= kModePlanet && m->pUVB) {
        glEnableVertexAttribArray(nAttrUVB);
        glVertexAttribPointer(nAttrUVB, 2, GL_FLOAT, GL_FALSE, 0, m->pUVB.get());
      } else {
        glDisableVertexAttribArray(nAttrUVB);
      }
    }
    pDrawIndices = m->pIndices.get();
    nDrawCount = static_cast<int>(m->nIndexCount);
  } else if (nNewMode == kModeQuad) {
    glEnableVertexAttribArray(nAttrPosition);
    glVertexAttribPointer(nAttrPosition, 3, GL_FLOAT, GL_FALSE, 0, kQuadPositions);
    glEnableVertexAttribArray(nAttrUV);
    glVertexAttribPointer(nAttrUV, 2, GL_FLOAT, GL_FALSE, 0, kQuadUV);
    if (nAttrUVB >= 0) glDisableVertexAttribArray(nAttrUVB);
    pDrawIndices = kQuadIndices;
    nDrawCount = nQuadIndexCount;
    QuadMatrices(mView, mProj);
    glUniformMatrix4fv(nUniM, 1, GL_FALSE, mView);
    glUniformMatrix4fv(nUniP, 1, GL_FALSE, mProj);
  }
  nMode.store(nNewMode);
}

void COpenglRender::UpdateMatrices(CShapeModel& model, int nShownMode) {
  pViews->StepCamera(model, nShownMode, mView, mProj);
  if (nShownMode == kModeLayer) {
    CLayerModel& layer = pViews->Layer();
    if (layer.bUVDirty) {
      glVertexAttribPointer(nAttrUV, 2, GL_FLOAT, GL_FALSE, 0, layer.pUV.get());
      layer.bUVDirty = false;
      bUVChanged = true;
    }
  }
  glUniformMatrix4fv(nUniM, 1, GL_FALSE, mView);
  glUniformMatrix4fv(nUniP, 1, GL_FALSE, mProj);
}

void COpenglRender::RenderFrame(const void* pPixels) {
  DrawFrame([pPixels] { return pPixels; }, false);
}

bool COpenglRender::RedrawStillIfMoved() {
  return DrawFrame([] { return nullptr; }, true);
}

bool COpenglRender::RedrawVideoIfMoved(const std::function<const void*()>& pixels) { return DrawFrame(pixels, true); }

bool COpenglRender::DrawFrame(const std::function<const void*()>& pixels, bool bOnlyIfMoved) {
  if (nGLMajor < 2 || !bInitialised) return false;
  const int w = pContext->Width();
  const int h = pContext->Height();
  const bool resized = w != nDrawnWidth || h != nDrawnHeight;
  glUseProgram(nProgram);

  bool upsideDown;
  int shown;
  bool switched;
  bool stepped;
  {
    std::lock_guard lock(viewLock);
    const int pending = nPendingMode.load();
    switched = pending != nMode.load();
    if (switched) SwitchMode(pending);
    shown = nMode.load();
    upsideDown = pViews->bUpsideDown;
    // Mode 6 keeps the matrices it set on entry; without a mesh there is no
    // camera to step.
    CShapeModel* m = pViews->Model(shown);
    stepped = m != nullptr;
    if (m) UpdateMatrices(*m, shown);
  }
  if (stepped) Notify(RenderEvent::kFrameDrawn);
  // A picture whose view stands still is not drawn again: the window keeps
  // showing the last frame and the idle player costs nothing.
  const bool moved = resized || switched || bUVChanged || upsideDown != bDrawnUpsideDown ||
                     std::memcmp(mView, mDrawnView, sizeof mView) != 0 ||
                     std::memcmp(mProj, mDrawnProj, sizeof mProj) != 0;
  const bool asked = bRedrawRequest.exchange(false);
  if (bOnlyIfMoved && !moved && !asked && !bShotRequest.load() && !IsRecording()) return false;
  std::memcpy(mDrawnView, mView, sizeof mView);
  std::memcpy(mDrawnProj, mProj, sizeof mProj);
  bDrawnUpsideDown = upsideDown;
  bUVChanged = false;

  if (resized) {
    // Some drivers (Mesa's software GLX) take up a new window size only when
    // a frame is presented: present the old one once more, so this frame is
    // drawn, and read back, at the new size.
    if (nDrawnWidth != 0) pContext->SwapBuffers();
    nDrawnWidth = w;
    nDrawnHeight = h;
  }

  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, nTexture);
  UploadFrame(pixels());

  DrawMesh(shown, w, h, upsideDown);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Read back before the swap: the back buffer's contents are undefined
  // once it has been presented.
  ScreenshotStep(w, h);
  RecordStep(w, h);
  pContext->SwapBuffers();
  glFinish();
  return true;
}

void COpenglRender::DrawMesh(int nShownMode, int nWidth, int nHeight, bool bUpsideDown) {
  if (nShownMode != kModeQuad) {
    const Viewport vp = ComputeViewport(nShownMode, nWidth, nHeight, bUpsideDown);
    glViewport(vp.x, vp.y, vp.width, vp.height);
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  if (pDrawIndices && nDrawCount > 0) {
    glDrawElements(GL_TRIANGLES, nDrawCount, GL_UNSIGNED_SHORT, pDrawIndices);
  }
}

void COpenglRender::PrepareVideoFrame() {
  if (nGLMajor < 2 || !bInitialised || !bVideo) return;
  glUseProgram(nProgram);
  int shown;
  bool upsideDown;
  {
    std::lock_guard lock(viewLock);
    const int pending = nPendingMode.load();
    if (pending != nMode.load()) SwitchMode(pending);
    shown = nMode.load();
    upsideDown = pViews->bUpsideDown;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, nTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nTexWidth, nTexHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  bTexAlloc = false;
  nAllocWidth = nTexWidth;
  nAllocHeight = nTexHeight;
  // The camera is not stepped: the matrices may be anything, the driver
  // builds its code for the program and state all the same.
  DrawMesh(shown, pContext->Width(), pContext->Height(), upsideDown);
  glBindTexture(GL_TEXTURE_2D, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
}

void COpenglRender::ScreenshotStep(int nWidth, int nHeight) {
  if (!bShotRequest.load() || !hWnd || nWidth <= 0 || nHeight <= 0) return;
  std::vector<uint8_t> shot;
  try {
    shot.resize(static_cast<size_t>(nWidth) * 4 * static_cast<size_t>(nHeight));
  } catch (const std::bad_alloc&) {
    return;  // keep the request for the next frame
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, nWidth, nHeight, GL_BGRA, GL_UNSIGNED_BYTE, shot.data());
  std::string path;
  bool replace = false;
  {
    // Taken together, so a request made while this one is saved is kept
    // for the next frame rather than cleared unseen.
    std::lock_guard lock(shotLock);
    path = strShotPath;
    replace = bShotReplace;
    bShotRequest.store(false);
  }
  const ReadBackPicture picture{shot.data(), nWidth, nHeight, nWidth * 4};
  std::string error =
      hooks.screenshots ? hooks.screenshots(picture, path, replace) : path + ": no one writes screenshots here";
  const bool saved = error.empty();
  {
    std::lock_guard lock(shotLock);
    strShotError = std::move(error);
  }
  Notify(saved ? RenderEvent::kScreenshotSaved : RenderEvent::kScreenshotFailed);
}

void COpenglRender::RecordStep(int nWidth, int nHeight) {
  if (nWidth <= 0 || nHeight <= 0) return;
  std::lock_guard lock(recordLock);
  if (!bRecording || !pEncoder || !pEncoder->WantsFrame()) return;
  const size_t bytes = static_cast<size_t>(nWidth) * 4 * static_cast<size_t>(nHeight);
  // The buffer grows to the largest window once; the recorder scales
  // whatever it is given to its picture size.
  if (pCapture.size() < bytes) {
    try {
      pCapture.resize(bytes);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, nWidth, nHeight, GL_BGRA, GL_UNSIGNED_BYTE, pCapture.data());
  pEncoder->PushFrame(pCapture.data(), nWidth, nHeight, true);
}

void COpenglRender::Notify(RenderEvent event, int value) {
  if (hooks.notify) hooks.notify(event, value);
}

}  // namespace kuvo
