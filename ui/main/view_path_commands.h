#pragma once
// The main window's keyframe path of the open video: keys stored from the
// view being watched (the panel's Key button, K), their marks on the seek
// bar (a click goes to the key with its view, Delete or the mark's menu
// removes it), "Follow path" (the camera follows the path while the video
// plays), Import and Export of the path's JSON file, and the flat-video
// export. The path is kept per video across restarts (app/view_path_store).
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "keyframes/view_path.h"

class QMenu;
class QWidget;

namespace kuvo {

class CVlcPlayer;
class CSliderCtrlEx;
class CFloatDlg;

// Opens the flat-video export for `file` along `pathJson` (a valid path's
// file text) and returns when it closes. Set once by the program when the
// export window exists.
using FlatVideoLauncher = std::function<void(QWidget* parent, const QString& file, const std::string& pathJson)>;

class CViewPathCommands {
 public:
  CViewPathCommands(QWidget* window, CVlcPlayer& player, CSliderCtrlEx* seekBar, CFloatDlg* panel);

  static void SetFlatVideoLauncher(FlatVideoLauncher launcher);
  // Answers the Import and Export file dialogs instead of showing them
  // (tests); empty: the dialogs are shown.
  static void SetPathFileChooser(std::function<QString(bool save)> chooser);

  // A video was opened: its stored path is loaded (a stored file that does
  // not read is named in a box and left alone).
  void FileOpened(const QString& file);
  // Nothing plays any more: no marks, no following.
  void FileClosed();
  // The time display's tick: the marks follow the video's length once the
  // engine knows it.
  void Tick();

  // Stores the view shown now at the current time; a key less than a frame
  // away is replaced.
  void SetKeyNow();
  // A mark was clicked (kMarkClicked) or right-clicked (kMarkMenu).
  void OnMark(int index, intptr_t action);
  // Removes the selected key (the last one set or clicked).
  void DeleteSelectedKey();
  // The Path button's menu at `where` (global).
  void ShowPathMenu(QPoint where);
  // After each drawn frame: while following, the camera takes the path's
  // view at the playing time.
  void FollowStep();

  bool IsFollowing() const { return m_bFollow; }
  const keyframes::ViewPath& Path() const { return m_path; }
  int SelectedKey() const { return m_nSelected; }
  // Import and Export, also reached from the menu.
  bool ImportFrom(const QString& file);
  bool ExportTo(const QString& file);
  void SetFollowing(bool follow);
  QMenu* PathMenu() const { return m_pMenu; }

 private:
  void DeleteKey(int index);
  void GoToKey(int index);
  void ApplyView(const keyframes::CameraView& view);
  void Changed();
  void RefreshMarks();
  void ExportFlatVideo();
  QString ChooseFile(bool save);
  bool VideoOpen() const { return !m_file.isEmpty(); }

  QWidget* m_pWindow;
  CVlcPlayer& m_player;
  CSliderCtrlEx* m_pSeekBar;
  CFloatDlg* m_pPanel;
  QMenu* m_pMenu = nullptr;
  // User-interface thread only, as everything here.
  QString m_file;  // the open video; empty: none
  // Where its path is kept, named once when it opens (empty: nowhere, and
  // m_strStoreError says why).
  std::string m_strStoredFile;
  std::string m_strStoreError;
  keyframes::ViewPath m_path;
  double m_fFrameSeconds = 1.0 / 30;
  int64_t m_llLengthMs = 0;  // as the marks were placed
  int m_nSelected = -1;
  bool m_bFollow = false;
  // Playing time between the engine's coarse time updates: its last value
  // and when it came (steady clock, ms).
  int64_t m_llEngineTime = -1;
  int64_t m_llEngineTimeAt = 0;
};

}  // namespace kuvo
