// kuvo-kit-gallery OUT.png [--scale 2]
// Draws every control of the interface kit in every state, in English and
// in Simplified Chinese, into one picture. Runs on any Qt platform: under
// Xvfb, or with no display on the offscreen platform (chosen by itself).
// --scale 2 draws as a high-DPI screen would, with the 2x pictures.
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ui/kit/button_ex.h"
#include "ui/kit/dlg_set_language.h"
#include "ui/kit/fonts.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/list_ctrl_cl.h"
#include "ui/kit/my_menu.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/range_slider.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/kit/slider_volume.h"
#include "ui/kit/strings.h"

namespace {

using namespace kuvo;

// The page background. The caption colour is also written out as text in Caption's style sheet, so
// a change has to be made in both places.
const QColor kPage(32, 35, 38);
const QColor kCaption(200, 205, 210);

// One gallery row per image set: name becomes the caption, and tooltip is passed to LoadUiString.
struct PictureButton {
  const char* name;
  png::ButtonImages images;
  int tooltip;  // string number
};

// The mode buttons take their names from the strings at kStrModeSphere plus 1 to 5.
const PictureButton kPictureButtons[] = {
    {"minimise", png::kMinimise, ui::kStrMinimise},
    {"maximise", png::kMaximise, ui::kStrMaximise},
    {"restore", png::kRestore, ui::kStrRestore},
    {"close", png::kClose, ui::kStrClose},
    {"play", png::kPlay, ui::kStrPlay},
    {"pause", png::kPause, ui::kStrPause},
    {"stop", png::kStop, ui::kStrStop},
    {"sound on", png::kSoundOn, ui::kStrSoundOn},
    {"muted", png::kMuted, ui::kStrMute},
    {"open", png::kOpen, ui::kStrOpenFile},
    {"convert", png::kConvert, ui::kStrOpenConverter},
    {"snapshot", png::kSnapShot, ui::kStrSnapShot},
    {"record", png::kRecord, ui::kStrRecord},
    {"record blink 1", png::kRecordBlinkOn, ui::kStrRecord},
    {"record blink 2", png::kRecordBlinkOff, ui::kStrRecord},
    {"direction", png::kDirection, ui::kStrDirection},
    {"direction flipped", png::kDirectionFlipped, ui::kStrDirection},
    {"reset", png::kReset, ui::kStrReset},
    {"sphere", png::kModeSphere, ui::kStrModeSphere},
    {"sphere selected", png::kModeSphereSelected, ui::kStrModeSphere},
    {"tile", png::kModeTile, ui::kStrModeSphere + 1},
    {"tile selected", png::kModeTileSelected, ui::kStrModeSphere + 1},
    {"planet", png::kModePlanet, ui::kStrModeSphere + 2},
    {"planet selected", png::kModePlanetSelected, ui::kStrModeSphere + 2},
    {"halfball", png::kModeHalfball, ui::kStrModeSphere + 3},
    {"halfball selected", png::kModeHalfballSelected, ui::kStrModeSphere + 3},
    {"indome", png::kModeIndome, ui::kStrModeSphere + 4},
    {"indome selected", png::kModeIndomeSelected, ui::kStrModeSphere + 4},
    {"layer", png::kModeLayer, ui::kStrModeSphere + 5},
    {"layer selected", png::kModeLayerSelected, ui::kStrModeSphere + 5},
    {"rotate up", png::kRotateUp, ui::kStrRotateUp},
    {"rotate down", png::kRotateDown, ui::kStrRotateDown},
    {"rotate left", png::kRotateLeft, ui::kStrRotateLeft},
    {"rotate right", png::kRotateRight, ui::kStrRotateRight},
    {"upload", png::kConverterUpload, ui::kStrUpload},
    {"converter close", png::kConverterClose, ui::kStrClose},
    {"converter min", png::kConverterMin, ui::kStrMinimise},
    {"YouTube", png::kUploadYouTube, ui::kStrYouTube},
    {"Facebook", png::kUploadFacebook, ui::kStrFacebook},
    {"Youku", png::kUploadYouku, ui::kStrYouku},
};

// Buttons whose string number is used both as the row caption and as the button's own label.
struct TextButton {
  png::ButtonImages images;
  int text;
};

const TextButton kTextButtons[] = {
    {png::kConverterOpen, ui::kStrOpen},      {png::kConverterBrowse, ui::kStrBrowse},
    {png::kConverterStart, ui::kStrStart},    {png::kConverterStop, ui::kStrStop},
    {png::kConverterOpenDir, ui::kStrOpenDir}, {png::kConverterMerge, ui::kStrMerge},
    {png::kMergerAdd, ui::kStrAdd},           {png::kMergerDelete, ui::kStrDelete},
    {png::kMergerStart, ui::kStrStart},       {png::kLanguageOk, ui::kStrConfirm},
};

// kStateNames is indexed by static_cast<int>(state), so the enum, kStates and kStateNames must
// stay in the same order.
enum class State { kNormal, kHover, kPressed, kDisabled };
const State kStates[] = {State::kNormal, State::kHover, State::kPressed, State::kDisabled};
const char* const kStateNames[] = {"normal", "hover", "pressed", "disabled"};

// Hover and pressed both start with an enter event sent straight to the button, so no real pointer
// is needed even on the offscreen platform; pressed then adds setDown, and disabled only turns the
// button off.
void PutInState(CButtonEx* button, State state) {
  if (state == State::kHover || state == State::kPressed) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(button, &enter);
  }
  if (state == State::kPressed) button->setDown(true);
  if (state == State::kDisabled) button->setEnabled(false);
}

// Lays widgets out on the page in rows, with captions.
class Page {
 public:
  // Keeps a pointer it does not own; Place parents each widget to the page, so the page widget
  // owns everything placed.
  explicit Page(QWidget* page) : m_page(page) {}

  // Puts the heading on a row of its own, 8 pixels below the row before it and 4 above the next.
  void Heading(const QString& text) {
    NewRow(8);
    auto* label = new QLabel(text, m_page);
    label->setFont(ui::KitFont(ui::KitFace::kSong, 18, 700));
    label->setStyleSheet(QStringLiteral("color: white"));
    Place(label);
    NewRow(4);
  }
  QLabel* Caption(const QString& text, int width = 0) {
    auto* label = new QLabel(text, m_page);
    label->setFont(ui::KitFont(ui::KitFace::kSong, 12));
    label->setStyleSheet(QStringLiteral("color: rgb(200,205,210)"));
    if (width) label->setFixedWidth(width);
    Place(label);
    return label;
  }
  // With no valid size the widget takes its own adjusted size. Each widget is placed at the
  // cursor, which then moves right by the widget's width plus 10; the tallest widget sets the row
  // height and the widest row sets the page width that Size reports.
  void Place(QWidget* widget, QSize size = QSize()) {
    widget->setParent(m_page);
    if (size.isValid()) widget->resize(size);
    else widget->adjustSize();
    widget->move(m_x, m_y);
    m_x += widget->width() + 10;
    m_rowHeight = std::max(m_rowHeight, widget->height());
    m_width = std::max(m_width, m_x);
  }
  // Moves down by the tallest widget of the row just finished plus the gap, and starts again at
  // the left margin.
  void NewRow(int gap = 10) {
    m_y += m_rowHeight + gap;
    m_x = 10;
    m_rowHeight = 0;
  }
  // Shows a widget that lives in its own window (a menu, a dialog) as a picture.
  void Snapshot(QWidget* widget) {
    // The label holds the grabbed pixmap, so the picture stays on the page even after the source
    // widget is destroyed, as the stack dialog at the end of DrawLanguage is.
    auto* label = new QLabel(m_page);
    label->setPixmap(widget->grab());
    Place(label);
  }
  // Adds a 10-pixel margin on the right and bottom, matching the 10-pixel starting position.
  QSize Size() const { return QSize(m_width + 10, m_y + m_rowHeight + 10); }

 private:
  QWidget* m_page;
  int m_x = 10, m_y = 10, m_rowHeight = 0, m_width = 0;
};

// The language is set first, so every LoadUiString below reads that language's strings; main calls
// this once per language.
void DrawLanguage(Page& page, ui::UiLanguage language) {
  ui::SetUiLanguage(language);
  const bool chinese = language == ui::UiLanguage::kChinese;
  page.Heading(chinese ? QString::fromUtf8("中文（简体）") : QStringLiteral("English"));

  page.Caption(QStringLiteral("text buttons"), 110);
  for (State s : kStates) page.Caption(QString::fromLatin1(kStateNames[static_cast<int>(s)]), 88);
  page.NewRow(2);
  for (const TextButton& t : kTextButtons) {
    page.Caption(ui::LoadUiString(t.text), 110);
    for (State s : kStates) {
      auto* b = new CButtonEx;
      b->SetImages(t.images);
      b->SetText(ui::LoadUiString(t.text));
      b->ShowText(true);
      b->SetTextColor(QColor(255, 255, 255));
      b->SetButtonFont(ui::KitFont(ui::KitFace::kSong, 14));
      page.Place(b, b->sizeHint());
      PutInState(b, s);
    }
    page.NewRow(4);
  }

  page.Caption(QStringLiteral("seek bar: still, hovered, dragged, at the end"), 330);
  page.NewRow(2);
  // Four seek bars: 0 is left alone, 1 to 3 receive an enter event, 2 is also pressed, and 3 sits
  // at 98 instead of 35, matching the caption's order.
  for (int i = 0; i < 4; ++i) {
    auto* seek = new CSliderCtrlEx;
    seek->SetPos(i == 3 ? 98 : 35);
    page.Place(seek, QSize(220, 16));
    if (i >= 1) {
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(seek, &enter);
    }
    if (i == 2) {
      // The press lands at x 130, inside the 220-wide bar, and at y 8, halfway down its 16-pixel
      // height.
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(130, 8), QPointF(130, 8), Qt::LeftButton, Qt::LeftButton, {});
      QCoreApplication::sendEvent(seek, &press);
    }
  }
  page.NewRow();
  page.Caption(QStringLiteral("volume 0 / 50 / 80 of 80"), 330);
  page.NewRow(2);
  // The range 0..80 is set before each position, so 80 is the full bar.
  for (int level : {0, 50, 80}) {
    auto* volume = new CSliderVolume;
    volume->SetSkin();
    volume->setRange(0, 80);
    volume->SetPos(level);
    page.Place(volume, QSize(98, 24));
  }
  page.NewRow();
  page.Caption(QStringLiteral("range slider: 20..70 with the marker at 45; 0..100 with the marker at the end; "
                              "20..70 disabled"),
               900);
  page.NewRow(2);
  // Three range sliders follow on one row: the same range with and without the disabled state, and
  // a full range with the marker at its end.
  auto* range = new CRangeSlider;
  range->SetRange(20, 70);
  range->SetMarker(45);
  page.Place(range, QSize(300, 20));
  auto* full = new CRangeSlider;
  full->SetRange(0, 100);
  full->SetMarker(100);
  page.Place(full, QSize(300, 20));
  auto* disabled = new CRangeSlider;
  disabled->SetRange(20, 70);
  disabled->SetMarker(45);
  disabled->setEnabled(false);
  page.Place(disabled, QSize(300, 20));
  page.NewRow();

  auto* list = new CListCtrlCl;
  list->InsertColumn(0, ui::LoadUiString(ui::kStrIndex), 60);
  list->InsertColumn(1, ui::LoadUiString(ui::kStrInputFiles), 220);
  list->InsertColumn(2, ui::LoadUiString(ui::kStrProgress), 90);
  ui::ApplyKitListLook(list);
  list->SetAlign(QStringLiteral("102"));
  list->SetGridLines(true);
  // The sample file names only fill the list; nothing reads these files.
  const char* files[] = {"/videos/beach_kuvo_0.mp4", "/videos/hills_kuvo_0.mp4", "/videos/city_kuvo_1.mp4"};
  for (int r = 0; r < 3; ++r) {
    list->InsertItem(r, QString::number(r + 1));
    list->SetItemText(r, 1, QString::fromLatin1(files[r]));
    list->SetItemText(r, 2, r == 1 ? QStringLiteral("60%") : QString());
  }
  list->SetItemColor(2, 2, QColor(96, 72, 24));  // one cell's own colour over the column's
  // The selected row is the one whose progress cell shows 60%.
  list->SelectRow(1);
  list->SetProgress(60);
  page.Place(list, QSize(380, 110));

  // The action index 2 below requires AppendStandardItems to add at least three actions.
  CMyMenu* menu = CMyMenu::NewWithPlayerPictures(nullptr);
  menu->AppendStandardItems();
  menu->adjustSize();
  menu->setActiveAction(menu->actions().at(2));
  page.Snapshot(menu);

  // The dialog lives on the stack; Snapshot copies its picture before it is destroyed at the end
  // of the function.
  CDlgSetLanguage dialog;
  page.Snapshot(&dialog);
  page.NewRow();
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = nullptr;
  int scale = 1;
  // "--scale" takes the next argument; the first other argument is the output, and any later ones
  // are ignored. A value that is not a number becomes 0 under atoi and is rejected below.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::atoi(argv[++i]);
    else if (!out) out = argv[i];
  }
  if (!out || (scale != 1 && scale != 2)) {
    std::fprintf(stderr, "usage: kuvo-kit-gallery OUT.png [--scale 1|2]\n");
    return 2;
  }
  // Offscreen only when neither X11 nor Wayland has a display; the 0 keeps any QT_QPA_PLATFORM the
  // caller already set.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Both variables are set before QApplication is created, so Qt sees them at startup; the scale
  // factor is always overwritten.
  setenv("QT_SCALE_FACTOR", scale == 2 ? "2" : "1", 1);
  QApplication app(argc, argv);
  // The program's own style, palette and text face, so the list, the combo
  // box and the dialog look here as they do in the windows.
  ui::ApplyKitApplicationLook();

  QWidget sheet;
  // Without auto-fill the grab would not paint kPage behind the widgets.
  sheet.setAutoFillBackground(true);
  QPalette palette = sheet.palette();
  palette.setColor(QPalette::Window, kPage);
  sheet.setPalette(palette);
  Page page(&sheet);

  page.Heading(QStringLiteral("Picture buttons (normal, hover, pressed, disabled)"));
  int column = 0;
  for (const PictureButton& p : kPictureButtons) {
    page.Caption(QString::fromLatin1(p.name), 110);
    for (State s : kStates) {
      auto* b = new CButtonEx;
      b->SetImages(p.images);
      b->SetTooltipText(ui::LoadUiString(p.tooltip));
      page.Place(b, b->sizeHint());
      PutInState(b, s);
    }
    // Three picture buttons share a row; after the first and second of each group an empty 20-wide
    // caption separates them, so 40 entries make 13 full rows and one with a single entry.
    if (++column % 3 == 0) page.NewRow(6);
    else page.Caption(QString(), 20);
  }
  page.NewRow();
  // English is drawn first; the language stays set to Chinese afterwards.
  for (ui::UiLanguage language : {ui::UiLanguage::kEnglish, ui::UiLanguage::kChinese}) DrawLanguage(page, language);

  // The sheet is resized to the laid-out area before grabbing, or widgets beyond its default size
  // would be cut off.
  sheet.resize(page.Size());
  const QPixmap picture = sheet.grab();
  if (!picture.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "kuvo-kit-gallery: cannot write %s\n", out);
    return 1;
  }
  std::printf("%s: %d x %d\n", out, picture.width(), picture.height());
  return 0;
}
