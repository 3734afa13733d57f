/*
 * Builds the kit's dark palette and fonts from the shared colour constants. It applies them to a
 * single window, to the whole application or to a list control. Applying the look to a window or
 * to the application also installs the accessibility factory, so windows styled here get the kit's
 * accessible interfaces.
 */
#include "ui/kit/kit_look.h"

#include <QApplication>
#include <QWidget>

#include "ui/kit/fonts.h"
#include "ui/kit/kit_accessibility.h"
#include "ui/kit/list_ctrl_cl.h"

namespace kuvo::ui {

QPalette KitPalette() {
  QPalette p;
  // Active and Inactive get the same colours, so a window keeps its look when it loses focus.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, kLookBar);
    p.setColor(group, QPalette::WindowText, kLookText);
    p.setColor(group, QPalette::Base, kLookField);
    p.setColor(group, QPalette::AlternateBase, kLookBar);
    p.setColor(group, QPalette::Text, kLookText);
    p.setColor(group, QPalette::PlaceholderText, kLookDimText);
    p.setColor(group, QPalette::Button, kLookTrack);
    p.setColor(group, QPalette::ButtonText, kLookText);
    p.setColor(group, QPalette::BrightText, kLookTitle);
    p.setColor(group, QPalette::Highlight, kLookAccent);
    p.setColor(group, QPalette::HighlightedText, kLookTitle);
    p.setColor(group, QPalette::ToolTipBase, kLookField);
    p.setColor(group, QPalette::ToolTipText, kLookText);
    p.setColor(group, QPalette::Link, kLookAccent);
    p.setColor(group, QPalette::Light, kLookBorder);
    p.setColor(group, QPalette::Midlight, kLookEdge);
    p.setColor(group, QPalette::Mid, kLookEdge);
    p.setColor(group, QPalette::Dark, kLookField);
    p.setColor(group, QPalette::Shadow, Qt::black);
  }
  // Disabled controls keep their place on the dark body, their words dim.
  p.setColor(QPalette::Disabled, QPalette::Window, kLookBar);
  p.setColor(QPalette::Disabled, QPalette::WindowText, kLookDimText);
  // A disabled field takes the body colour, so it reads as part of the background rather than as
  // an input.
  p.setColor(QPalette::Disabled, QPalette::Base, kLookBar);
  p.setColor(QPalette::Disabled, QPalette::Text, kLookDimText);
  p.setColor(QPalette::Disabled, QPalette::Button, kLookBar);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, kLookDimText);
  p.setColor(QPalette::Disabled, QPalette::Highlight, kLookEdge);
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, kLookDimText);
  p.setColor(QPalette::Disabled, QPalette::Light, kLookEdge);
  p.setColor(QPalette::Disabled, QPalette::Mid, kLookEdge);
  p.setColor(QPalette::Disabled, QPalette::Dark, kLookField);
  return p;
}

QFont KitTextFont(int pixelHeight) { return KitFont(KitFace::kText, pixelHeight); }

QFont KitTitleFont() { return KitFont(KitFace::kFixedsys, kLookTitleHeight); }

void ApplyKitLook(QWidget* window) {
  InstallKitAccessibility();
  window->setPalette(KitPalette());
  window->setFont(KitTextFont());
  // Auto-fill makes the window paint its own Window colour, since it inherits no background from a
  // parent window.
  window->setAutoFillBackground(true);
}

void ApplyKitApplicationLook() {
  // One style for every desktop: the palette alone decides the colours, as
  // it does not under some desktops' own styles. File dialogs and other
  // windows of Qt's own take the palette from here.
  QApplication::setStyle(QStringLiteral("Fusion"));
  // The factory is installed here too, because this runs before the first window exists.
  InstallKitAccessibility();
  QApplication::setPalette(KitPalette());
  QApplication::setFont(KitTextFont());
}

void ApplyKitListLook(CListCtrlCl* list) {
  // Both the list and its header get the text font, and the colours come from the same constants
  // as the palette, so the list matches the dialogs around it.
  list->setFont(KitTextFont());
  list->Header()->setFont(KitTextFont());
  list->Header()->SetFaceColors(kLookEdge, kLookTrack, kLookBar);
  list->Header()->SetTextColor(kLookText);
  list->Header()->SetEndColor(kLookBar, 0);
  list->SetBkColor(kLookField);
  list->SetTextColor(kLookText);
  list->SetGridColor(kLookEdge);
}

}  // namespace kuvo::ui
