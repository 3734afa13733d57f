// Test helper for the AT-SPI check: a window of kit controls in the
// language given as the first argument ("en" or "zh"). Pressing a button
// (by a screen reader or UI automation) prints "pressed <its name>" and
// ends the program; it ends by itself after 60 s.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

#include "ui/kit/button_ex.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/range_slider.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/kit/slider_volume.h"
#include "ui/kit/strings.h"

int main(int argc, char** argv) {
  using namespace kuvo;
  ui::SetUiLanguage(argc > 1 && std::strcmp(argv[1], "zh") == 0 ? ui::UiLanguage::kChinese : ui::UiLanguage::kEnglish);
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("kit accessibility probe"));
  window.resize(400, 120);

  auto press = [](CButtonEx* button) {
    QObject::connect(button, &QAbstractButton::clicked, [button] {
      std::printf("pressed %s\n", button->accessibleName().toUtf8().constData());
      std::fflush(stdout);
      QCoreApplication::quit();
    });
  };
  auto* close = new CButtonEx(&window);  // picture only: named by its tooltip
  close->SetImages(png::kClose);
  close->SetTooltipText(ui::LoadUiString(ui::kStrClose));
  close->setGeometry(360, 10, 30, 30);
  press(close);
  auto* start = new CButtonEx(&window);  // with words
  start->SetImages(png::kConverterStart);
  start->SetText(ui::LoadUiString(ui::kStrStart));
  start->ShowText(true);
  start->setGeometry(10, 10, 88, 28);
  press(start);
  (new CSliderCtrlEx(&window))->setGeometry(10, 50, 200, 16);
  (new CSliderVolume(&window))->setGeometry(220, 50, 98, 24);
  (new CRangeSlider(&window))->setGeometry(10, 80, 300, 20);
  window.show();
  std::printf("ready\n");
  std::fflush(stdout);
  QTimer::singleShot(60000, &app, &QCoreApplication::quit);
  return app.exec();
}
