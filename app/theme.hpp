#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QAbstractScrollArea;
class QApplication;
class QWidget;

namespace brisane {

// Process-wide dark appearance with a blue accent and a focus frame that stands out
// on it, set before any window exists.
// Fusion and a palette only: a style sheet would put every widget's polish through
// rule matching, a tenth of the program's start-up.
void apply_dark_theme(QApplication& app);

inline const QColor PANEL_COLOUR{"#2b2b2b"};
// The blue accent of controls, and its dark shade for the page on view.
inline const QColor ACCENT{"#1f6aa5"};
inline const QColor ACCENT_DARK{"#144870"};
inline const QColor ACTION_GREEN{"#008000"};
inline const QColor RESULT_BACKGROUND{"#1d1e1e"};
// The face of a disabled button, whatever its fill when enabled.
inline const QColor DISABLED_FILL{"#3a3f44"};
// The frame of the control with the keyboard focus: a near-white ring that stands out
// from the window (3:1 at least), lined inside with a dark one that parts it from
// every fill of a control.
inline const QColor FOCUS_FRAME{"#f2f6fa"};
inline const QColor FOCUS_FRAME_INNER{"#101214"};

// The installed family that stands for `wanted` (Arial, Segoe UI, Consolas): itself where
// it is installed, else the nearest family of the same kind that is.
QString installed_family(const QString& wanted);
// Fonts are sized in pixels, like every other size on screen.
QFont ui_font(const QString& family, int pixels, bool bold = false);

// The toolkit's default control size: buttons, menus and entries are at least this.
inline constexpr int CONTROL_WIDTH = 140;
inline constexpr int CONTROL_HEIGHT = 28;

// The program's name to the desktop: the class of its window, as the menu entry's
// StartupWMClass names it, and the entry itself. Set before the window is made.
void set_application_identity();
// The window class set_application_identity gives.
const char* window_class();

// Gives `widget` its own background colour (the navigation panel).
void fill_background(QWidget* widget, const QColor& colour);

// Neutral scroll bars for a scroll area (the accent is for controls).
void quiet_scroll_bars(QAbstractScrollArea* scroll_area);

// Fills a push button with `colour` (the "Calculate" and "Generate PDF" buttons).
void fill_button(QWidget* button, const QColor& colour);

// A navigation button that marks itself while checked: the accent's dark shade for
// the page on view, the accent for the others.
void mark_when_checked(QAbstractButton* button);

}  // namespace brisane
