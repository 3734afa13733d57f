/*
 * Keeps the keyframe view path of the open video. It loads the path from the stored path file when
 * a file opens and saves it there after every edit. Its keys are drawn as marks on the seek bar.
 * Edits come from setting a key at the current time and camera, deleting keys, importing a JSON
 * path or clearing all. Each edit ends in Changed, which saves, drops following when no keys
 * remain and redraws the marks. While following is on, each FollowStep call turns the camera to
 * the path's view at the current time, and switches the renderer to the path's mode when needed.
 */
#include "ui/main/view_path_commands.h"

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/view_path_store.h"
#include "engine/vlc_player.h"
#include "keyframes/path_json.h"
#include "mp4/mp4_reader.h"
#include "platform/messages.h"
#include "render/opengl_render.h"
#include "ui/bars/float_dlg.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/message_box.h"
#include "ui/kit/my_menu.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/kit/strings.h"
#include "ui/kit/time_text.h"

namespace kuvo {

namespace {

// A function-local static, so every instance shares one launcher. It stays empty until
// SetFlatVideoLauncher, which keeps the flat-video export action disabled.
FlatVideoLauncher& Launcher() {
  static FlatVideoLauncher launcher;
  return launcher;
}

// When empty, ChooseFile shows a real dialog. When set, it answers instead, and an empty string
// counts as no choice.
std::function<QString(bool)>& Chooser() {
  static std::function<QString(bool)> chooser;
  return chooser;
}

// A steady clock, so wall-clock changes cannot make FollowStep's elapsed time jump or go negative.
int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Every mode other than planet maps to tile, so a path only ever names these two view modes.
int ViewModeOf(keyframes::PathMode mode) { return mode == keyframes::PathMode::kPlanet ? kModePlanet : kModeTile; }

// The video track's frame length, for "a key within one frame replaces
// another"; a file without a readable rate counts 30 frames a second.
double FrameSecondsOf(const QString& file) {
  // An unreadable file falls back to 30 frames a second, about 0.0333 s per frame.
  MP4Spliter reader;
  if (reader.Open(file.toUtf8().constData()) != 0) return 1.0 / 30;
  std::vector<Mp4TrackInfo> tracks;
  reader.GetTrackList(&tracks);
  for (const Mp4TrackInfo& t : tracks) {
    Mp4VideoDescription video;
    // The first video track with a rate above 1 wins; 25 fps gives 0.04 s.
    if (t.dwHandler == 0x76696465 /* 'vide' */ && reader.GetVideoDescription(t.nTrackId, &video) == 0 &&
        video.fFrameRate > 1) {
      return 1.0 / video.fFrameRate;
    }
  }
  return 1.0 / 30;
}

}  // namespace

void CViewPathCommands::SetFlatVideoLauncher(FlatVideoLauncher launcher) { Launcher() = std::move(launcher); }

void CViewPathCommands::SetPathFileChooser(std::function<QString(bool save)> chooser) {
  Chooser() = std::move(chooser);
}

// The seek bar and the panel are used later without null checks, so both must exist when this is
// built.
CViewPathCommands::CViewPathCommands(QWidget* window, CVlcPlayer& player, CSliderCtrlEx* seekBar, CFloatDlg* panel)
    : m_pWindow(window), m_player(player), m_pSeekBar(seekBar), m_pPanel(panel) {
  m_pMenu = CMyMenu::NewWithPlayerPictures(window);
  m_pMenu->setObjectName(QStringLiteral("pathMenu"));
  m_pMenu->setAccessibleName(ui::LoadUiString(ui::kStrViewPath));
}

// Every per-file state is reset before loading, so nothing carries over from the previous file.
// Only a refused stored path is discarded with a box.
void CViewPathCommands::FileOpened(const QString& file) {
  m_file = file;
  m_path = keyframes::ViewPath();
  m_nSelected = -1;
  m_bFollow = false;
  m_llLengthMs = 0;
  m_fFrameSeconds = FrameSecondsOf(file);
  m_strStoreError.clear();
  // An empty name means there is nowhere to save. Its reason is kept in m_strStoreError for the
  // box Changed shows on each edit.
  m_strStoredFile = app::StoredPathFile(file.toStdString(), &m_strStoreError);
  std::string error;
  if (!m_strStoredFile.empty() &&
      app::LoadStoredPathFile(m_strStoredFile, &m_path, &error) == app::StoredPathState::kRefused) {
    m_path = keyframes::ViewPath();
    ui::UiMessageBox(m_pWindow, ui::LoadUiString(ui::kStrStoredPathUnusable).arg(QString::fromStdString(error)));
  }
  RefreshMarks();
}

void CViewPathCommands::FileClosed() {
  m_file.clear();
  m_strStoredFile.clear();
  m_path = keyframes::ViewPath();
  m_nSelected = -1;
  m_bFollow = false;
  m_llLengthMs = 0;
  RefreshMarks();
}

void CViewPathCommands::Tick() {
  // The length can change after opening, and the marks are recomputed whenever the engine reports
  // a new length.
  if (VideoOpen() && m_player.GetLength() != m_llLengthMs) RefreshMarks();
}

void CViewPathCommands::RefreshMarks() {
  m_llLengthMs = VideoOpen() ? m_player.GetLength() : 0;
  std::vector<double> marks;
  if (m_llLengthMs > 0) {
    // Marks are fractions of the length: a key at 12.5 s in a 50000 ms video sits at 0.25.
    for (const keyframes::ViewKey& k : m_path.keys) marks.push_back(k.time * 1000.0 / static_cast<double>(m_llLengthMs));
  }
  m_pSeekBar->SetMarks(std::move(marks), m_nSelected);
  // Screen readers hear how many keys there are; the marks themselves are
  // drawn, not widgets.
  const int mode = ViewModeOf(m_path.mode);
  // The mode's name is the string at kStrModeSphere offset by the view mode number.
  m_pSeekBar->setAccessibleDescription(
      m_path.keys.empty() ? QString()
                          : ui::LoadUiString(ui::kStrKeyCount)
                                .arg(m_path.keys.size())
                                .arg(ui::LoadUiString(ui::kStrModeSphere + mode)));
}

void CViewPathCommands::Changed() {
  // Starts from the reason kept at open, so an unsavable video says why on every edit. A failing
  // save may replace it with its own reason.
  std::string error = m_strStoreError;
  if (m_strStoredFile.empty() || !app::SaveStoredPathFile(m_strStoredFile, m_path, &error)) {
    ui::UiMessageBox(m_pWindow, ui::LoadUiString(ui::kStrPathNotSaved).arg(QString::fromStdString(error)));
  }
  // Following needs keys, so emptying the path ends it.
  if (m_path.keys.empty()) m_bFollow = false;
  RefreshMarks();
}

void CViewPathCommands::SetKeyNow() {
  COpenglRender* render = m_player.Renderer();
  if (!VideoOpen() || !render) return;
  // Keys are taken only in tile or planet mode, and all keys of a path share one mode, which the
  // first key fixes.
  const int shown = render->ShownMode();
  if (shown != kModeTile && shown != kModePlanet) {
    ui::UiMessageBox(m_pWindow, ui::LoadUiString(ui::kStrKeysNeedTileOrPlanet));
    return;
  }
  const keyframes::PathMode mode = shown == kModePlanet ? keyframes::PathMode::kPlanet : keyframes::PathMode::kTile;
  if (!m_path.keys.empty() && mode != m_path.mode) {
    ui::UiMessageBox(m_pWindow,
                     ui::LoadUiString(ui::kStrKeysInPathMode).arg(ui::LoadUiString(ui::kStrModeSphere + ViewModeOf(m_path.mode))));
    return;
  }
  const std::optional<COpenglRender::CameraAngles> camera = render->CameraOf(shown);
  // A renderer with no camera for the shown mode leaves the path unchanged.
  if (!camera) return;
  m_path.mode = mode;
  const keyframes::FovRange fov = keyframes::FovRangeOf(mode);
  keyframes::ViewKey key;
  // Time is in seconds and never negative. Yaw is wrapped, and pitch and fov are clamped to the
  // ranges the path accepts for this mode.
  key.time = static_cast<double>(std::max<int64_t>(0, m_player.GetTime())) / 1000.0;
  key.yaw = keyframes::WrapYaw(camera->fYaw);
  key.pitch = std::clamp<double>(camera->fPitch, keyframes::kMinPitch, keyframes::kMaxPitch);
  key.fov = std::clamp<double>(camera->fFov, fov.lo, fov.hi);
  // m_fFrameSeconds is the tolerance for replacing a neighbouring key, and the returned index
  // selects the new or replaced key.
  m_nSelected = static_cast<int>(keyframes::SetKey(&m_path, key, m_fFrameSeconds));
  Changed();
}

void CViewPathCommands::DeleteKey(int index) {
  if (index < 0 || index >= static_cast<int>(m_path.keys.size())) return;
  // The selection is dropped rather than shifted, because the keys after the erased one move down.
  m_path.keys.erase(m_path.keys.begin() + index);
  m_nSelected = -1;
  Changed();
}

void CViewPathCommands::DeleteSelectedKey() { DeleteKey(m_nSelected); }

void CViewPathCommands::GoToKey(int index) {
  if (index < 0 || index >= static_cast<int>(m_path.keys.size())) return;
  m_nSelected = index;
  const keyframes::ViewKey& key = m_path.keys[index];
  // Seconds become rounded milliseconds: 1.2345 s gives 1235 ms.
  m_player.SeekTo(static_cast<int64_t>(key.time * 1000.0 + 0.5));
  ApplyView({key.yaw, key.pitch, key.fov});
  RefreshMarks();
}

void CViewPathCommands::ApplyView(const keyframes::CameraView& view) {
  COpenglRender* render = m_player.Renderer();
  if (!render) return;
  const int mode = ViewModeOf(m_path.mode);
  // The mode is switched through both the player and the panel, so the floating panel shows the
  // same mode as the renderer.
  if (render->ShownMode() != mode) {
    m_player.SetViewMode(mode);
    m_pPanel->ShowMode(mode);
  }
  render->SetCamera(mode, static_cast<float>(view.yaw), static_cast<float>(view.pitch), static_cast<float>(view.fov));
  render->RequestRedraw();
}

void CViewPathCommands::OnMark(int index, intptr_t action) {
  if (index < 0 || index >= static_cast<int>(m_path.keys.size())) return;
  // A click seeks and turns to the key. Any other action selects it and opens a menu for it.
  if (action == msg::kMarkClicked) {
    GoToKey(index);
    return;
  }
  m_nSelected = index;
  RefreshMarks();
  QMenu* menu = CMyMenu::NewWithPlayerPictures(m_pWindow);
  menu->setObjectName(QStringLiteral("keyMenu"));
  // The menu deletes itself on close. Both actions go through GoToKey or DeleteKey, which recheck
  // the index before using it.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Key 2 of 5 at 83.4 s is named from 2, 5 and FormatClock(83400).
  menu->setAccessibleName(ui::LoadUiString(ui::kStrKeyMark)
                              .arg(index + 1)
                              .arg(m_path.keys.size())
                              .arg(QString::fromStdString(ui::FormatClock(
                                  static_cast<int64_t>(m_path.keys[index].time * 1000.0)))));
  QObject::connect(menu->addAction(ui::LoadUiString(ui::kStrGoToKey)), &QAction::triggered, m_pWindow,
                   [this, index] { GoToKey(index); });
  QObject::connect(menu->addAction(ui::LoadUiString(ui::kStrDeleteKey)), &QAction::triggered, m_pWindow,
                   [this, index] { DeleteKey(index); });
  menu->popup(QCursor::pos());
}

void CViewPathCommands::ShowPathMenu(QPoint where) {
  // The menu is rebuilt on each show, so its enabled and checked states match the current path.
  // clear also deletes the old actions and their connections.
  m_pMenu->clear();
  const bool keys = VideoOpen() && !m_path.keys.empty();
  QAction* follow = m_pMenu->addAction(ui::LoadUiString(ui::kStrFollowPath));
  follow->setCheckable(true);
  follow->setChecked(m_bFollow);
  follow->setEnabled(keys);
  QObject::connect(follow, &QAction::triggered, m_pWindow, [this](bool on) { SetFollowing(on); });
  QAction* import = m_pMenu->addAction(ui::LoadUiString(ui::kStrImportPath));
  import->setEnabled(VideoOpen());
  QObject::connect(import, &QAction::triggered, m_pWindow, [this] {
    const QString file = ChooseFile(false);
    if (!file.isEmpty()) ImportFrom(file);
  });
  QAction* exportPath = m_pMenu->addAction(ui::LoadUiString(ui::kStrExportPath));
  exportPath->setEnabled(keys);
  QObject::connect(exportPath, &QAction::triggered, m_pWindow, [this] {
    const QString file = ChooseFile(true);
    if (!file.isEmpty()) ExportTo(file);
  });
  QAction* video = m_pMenu->addAction(ui::LoadUiString(ui::kStrExportFlatVideo));
  // Flat-video export needs both keys and a launcher set by the program.
  video->setEnabled(keys && static_cast<bool>(Launcher()));
  QObject::connect(video, &QAction::triggered, m_pWindow, [this] { ExportFlatVideo(); });
  QAction* clear = m_pMenu->addAction(ui::LoadUiString(ui::kStrDeleteAllKeys));
  clear->setEnabled(keys);
  // Clearing goes through Changed, which saves the empty path and ends following.
  QObject::connect(clear, &QAction::triggered, m_pWindow, [this] {
    m_path.keys.clear();
    m_nSelected = -1;
    Changed();
  });
  m_pMenu->popup(where);
}

void CViewPathCommands::SetFollowing(bool follow) {
  if (follow && m_path.keys.empty()) {
    ui::UiMessageBox(m_pWindow, ui::LoadUiString(ui::kStrPathHasNoKeys));
    follow = false;
  }
  // Following stays off while no video is open, and asking for it with an empty path shows a box
  // instead.
  m_bFollow = follow && VideoOpen();
  if (!m_bFollow) return;
  // -1 matches no engine time, so the first FollowStep restarts its clock.
  m_llEngineTime = -1;
  ApplyView(keyframes::ViewAt(m_path, static_cast<double>(std::max<int64_t>(0, m_player.GetTime())) / 1000.0));
  // Following is watched: a paused video plays on.
  if (m_player.State() == kStatePaused) PostWindowMessage(m_pWindow, msg::kPlayPause);
}

void CViewPathCommands::FollowStep() {
  // Only a playing video is followed.
  if (!m_bFollow || m_path.keys.empty() || m_player.State() != kStatePlaying) return;
  // The engine's time moves in steps of several frames: between them the
  // time runs on with the clock, never past the next step.
  const int64_t engine = m_player.GetTime();
  const int64_t now = SteadyMs();
  if (engine != m_llEngineTime) {
    m_llEngineTime = engine;
    m_llEngineTimeAt = now;
  }
  // Clock time since the last engine change is added, capped at 1000 ms. For example, engine 4000
  // ms plus 300 ms elapsed gives 4300 ms. If the engine stalls for 5 s, the view waits at 5000 ms.
  const int64_t ms = m_llEngineTime + std::min<int64_t>(now - m_llEngineTimeAt, 1000);
  ApplyView(keyframes::ViewAt(m_path, static_cast<double>(std::max<int64_t>(0, ms)) / 1000.0));
}

QString CViewPathCommands::ChooseFile(bool save) {
  if (Chooser()) return Chooser()(save);
  QFileDialog dialog(m_pWindow, ui::LoadUiString(save ? ui::kStrExportPath : ui::kStrImportPath));
  dialog.setObjectName(save ? QStringLiteral("exportPathDialog") : QStringLiteral("importPathDialog"));
  dialog.setNameFilter(ui::LoadUiString(ui::kStrPathFilesFilter));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("json"));
  // The dialog opens in the video's folder and, when saving, offers the video's base name with
  // .json, so trip.mp4 gives trip.json.
  const QFileInfo video(m_file);
  dialog.setDirectory(video.absolutePath());
  if (save) dialog.selectFile(video.completeBaseName() + QStringLiteral(".json"));
  // A cancel or an empty selection returns an empty string, which callers treat as no choice.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

bool CViewPathCommands::ImportFrom(const QString& file) {
  keyframes::ViewPath path;
  std::string error;
  // A failed load leaves the current path untouched.
  if (!keyframes::LoadViewPath(file.toStdString(), &path, &error)) {
    ui::UiMessageBox(m_pWindow, ui::LoadUiString(ui::kStrPathUnreadable).arg(QString::fromStdString(error)));
    return false;
  }
  m_path = std::move(path);
  m_nSelected = -1;
  Changed();
  // If following survived Changed, it restarts so the camera jumps to the new path's view at once.
  if (m_bFollow) SetFollowing(true);
  return true;
}

bool CViewPathCommands::ExportTo(const QString& file) {
  std::string error;
  // An empty path is refused with the not-saved box and no reason.
  if (m_path.keys.empty() || !app::WriteViewPathFile(file.toStdString(), m_path, &error)) {
    ui::UiMessageBox(m_pWindow, ui::LoadUiString(ui::kStrPathNotSaved).arg(QString::fromStdString(error)));
    return false;
  }
  return true;
}

void CViewPathCommands::ExportFlatVideo() {
  // Does nothing without a launcher or keys, the same conditions that enable the menu item.
  if (!Launcher() || m_path.keys.empty()) return;
  // The export decodes the whole clip: the player rests meanwhile.
  if (m_player.State() == kStatePlaying) PostWindowMessage(m_pWindow, msg::kPlayPause);
  Launcher()(m_pWindow, m_file, keyframes::WriteViewPath(m_path));
}

}  // namespace kuvo
