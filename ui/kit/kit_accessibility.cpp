/*
 * Supplies custom accessible interfaces through one factory, which Qt consults when a widget's
 * interface is first asked for. Labels and read-only list boxes get wrappers that use their shown
 * text when no name is set. The range slider becomes a group of two ends; each end is a non-widget
 * interface, registered on first request, that reads and moves the slider. Plain windows marked
 * with a role property report that role. The factory is installed once, either directly or when a
 * role is set.
 */
#include "ui/kit/kit_accessibility.h"

#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <mutex>

#include "ui/kit/range_slider.h"

namespace kuvo::ui {

namespace {

// SetAccessibleRole writes this property and KitFactory reads it, so the role lives on the window
// itself.
const char* const kRoleProperty = "kuvoAccessibleRole";

// A label: its name says what it is (its words when it has no name), its
// text what it shows now.
class LabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    // The name falls back to the shown words only while no accessible name is set, so a name given
    // later takes over without a new interface.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Shown();
    return QAccessibleWidget::text(t);
  }
  QAccessible::Role role() const override {
    // The role is worked out on each call, so a label that gets a pixmap later becomes a Graphic.
    return Label()->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto related = QAccessibleWidget::relations(match);
    // match is a set of flags; the buddy from setBuddy is added under Labelled only when that bit
    // is asked for.
    if ((match & QAccessible::Labelled) && Label()->buddy()) {
      related.append({QAccessible::queryAccessibleInterface(Label()->buddy()), QAccessible::Labelled});
    }
    return related;
  }

  // Read-only text: no selection, no caret.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // Offsets index the label's text as given: start 2 and end 5 yield three characters, and mid
  // stops at the end of the text.
  QString text(int start, int end) const override { return Shown().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

 private:
  QLabel* Label() const { return static_cast<QLabel*>(widget()); }
  QString Shown() const { return Label()->text(); }
};

// A list box, called by its name (Qt's own calls it by its choice on
// Linux); the choice is its value. The popup list is its one child.
class ComboAccessible : public QAccessibleWidget {
 public:
  explicit ComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    // The value is always the current choice; the current choice serves as the name only while no
    // accessible name is set.
    if (t == QAccessible::Value || (t == QAccessible::Name && widget()->accessibleName().isEmpty())) {
      return Combo()->currentText();
    }
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 1; }
  // The popup view is the only child, whether it is shown or not.
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == Combo()->view() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    // Expanded follows the popup's visibility at the moment of the query.
    s.expanded = Combo()->view()->isVisible();
    return s;
  }
  QStringList actionNames() const override {
    return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
  }
  void doAction(const QString& name) override {
    // Both actions toggle the popup, so on an open list they close it.
    if (name == QAccessibleActionInterface::showMenuAction() || name == QAccessibleActionInterface::pressAction()) {
      if (Combo()->view()->isVisible()) {
        Combo()->hidePopup();
      } else {
        Combo()->showPopup();
      }
    }
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

// One end of the range slider: a slider of its own for a screen reader,
// moved as a drag of its thumb would move it.
class RangeEndAccessible : public QAccessibleInterface,
                           public QAccessibleValueInterface,
                           public QAccessibleActionInterface {
 public:
  RangeEndAccessible(CRangeSlider* slider, bool upper) : m_slider(slider), m_upper(upper) {}

  // m_slider is a QPointer, so the end reports itself invalid once the slider is destroyed.
  bool isValid() const override { return !m_slider.isNull(); }
  // An end has no QObject of its own; it is known only by the id its group registers.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_slider->window()->windowHandle(); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_slider.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return m_slider->EndName(m_upper);
    if (t == QAccessible::Value) return QString::number(Current());
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const QRect local = m_slider->ThumbRect(m_upper);
    // The thumb rectangle is in slider coordinates; only its corner is mapped to the screen, and
    // its size stays the same.
    return QRect(m_slider->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::Slider; }
  QAccessible::State state() const override {
    QAccessible::State s;
    // Only disabled and invisible are reported, both taken from the slider.
    s.disabled = !m_slider->isEnabled();
    s.invisible = !m_slider->isVisible();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QVariant currentValue() const override { return Current(); }
  // A value that is not a number converts to 0. The move goes through the slider's own MoveUpper
  // or MoveLower.
  void setCurrentValue(const QVariant& value) override { Move(value.toInt()); }
  QVariant maximumValue() const override { return m_slider->GetMax(); }
  QVariant minimumValue() const override { return m_slider->GetMin(); }
  QVariant minimumStepSize() const override { return 1; }

  QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
  void doAction(const QString& name) override {
    if (!m_slider->isEnabled()) return;
    // Each action moves the end one unit from where it is now: a lower end at 10 moves to 11.
    if (name == increaseAction()) Move(Current() + 1);
    if (name == decreaseAction()) Move(Current() - 1);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  int Current() const { return m_upper ? m_slider->GetUpper() : m_slider->GetLower(); }
  void Move(int value) {
    if (!m_slider->isEnabled()) return;
    if (m_upper) {
      m_slider->MoveUpper(value);
    } else {
      m_slider->MoveLower(value);
    }
  }

  QPointer<CRangeSlider> m_slider;
  bool m_upper;
};

// The range slider: a group of its two ends.
class RangeSliderAccessible : public QAccessibleWidget {
 public:
  explicit RangeSliderAccessible(CRangeSlider* slider) : QAccessibleWidget(slider, QAccessible::Grouping) {}
  // Only ends that were made are deleted; id 0 marks an end that was never asked for.
  ~RangeSliderAccessible() override {
    for (QAccessible::Id id : m_ends) {
      if (id) QAccessible::deleteAccessibleInterface(id);
    }
  }

  int childCount() const override { return 2; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index > 1) return nullptr;
    // Ends are made on first request and registered, so Qt hands out a stable id for each. The ids
    // are mutable because child() is const. Index 1 is the upper end.
    if (!m_ends[index]) {
      m_ends[index] = QAccessible::registerAccessibleInterface(
          new RangeEndAccessible(static_cast<CRangeSlider*>(widget()), index == 1));
    }
    return QAccessible::accessibleInterface(m_ends[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < 2; ++i) {
      // Only ends already made can match, since any other interface cannot be one of them.
      if (m_ends[i] && QAccessible::accessibleInterface(m_ends[i]) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < 2; ++i) {
      // The point is in screen coordinates and is checked against each thumb's rectangle; the
      // check makes the ends if they do not exist yet.
      if (QAccessibleInterface* end = child(i); end && end->rect().contains(x, y)) return end;
    }
    return nullptr;
  }

 private:
  mutable QAccessible::Id m_ends[2] = {0, 0};
};

// A plain window given a role of its own.
class RoleWindowAccessible : public QAccessibleWidget {
 public:
  RoleWindowAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
};

// Qt calls the factory with class names from the object's own class up through its bases, so the
// exact-name tests decide which level is taken. Returning nullptr leaves the widget to Qt.
QAccessibleInterface* KitFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  // Both the cast and the name are checked, so the slider is taken only at its own class name.
  if (auto* slider = qobject_cast<CRangeSlider*>(object); slider && className == QLatin1String("kuvo::CRangeSlider")) {
    return new RangeSliderAccessible(slider);
  }
  // Names are often given after the interface was first asked for (Qt asks
  // as a widget is made): every label and list box is taken, named or not.
  if (className == QLatin1String("QLabel")) return new LabelAccessible(static_cast<QLabel*>(widget));
  // Editable combos are left to Qt.
  if (className == QLatin1String("QComboBox") && !static_cast<QComboBox*>(widget)->isEditable()) {
    return new ComboAccessible(static_cast<QComboBox*>(widget));
  }
  if (className == QLatin1String("QWidget") && widget->isWindow()) {
    const QVariant role = widget->property(kRoleProperty);
    // A window without the property, and any other widget, gets Qt's own interface.
    if (role.isValid()) return new RoleWindowAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
  }
  return nullptr;
}

}  // namespace

void InstallKitAccessibility() {
  static std::once_flag once;
  // call_once keeps the factory from being installed twice, even when called from several threads.
  std::call_once(once, [] { QAccessible::installFactory(&KitFactory); });
}

void SetAccessibleRole(QWidget* window, QAccessible::Role role) {
  // The factory is installed first, so the window's interface comes from KitFactory and sees this
  // property when it is first asked for.
  InstallKitAccessibility();
  window->setProperty(kRoleProperty, static_cast<int>(role));
}

}  // namespace kuvo::ui
