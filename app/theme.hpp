#pragma once

class QApplication;

namespace brisane {

// Process-wide dark appearance with a blue accent, set before any window exists.
void apply_dark_theme(QApplication& app);

// Fill colours of the action buttons.
inline constexpr const char* ACTION_GREEN = "#008000";

}  // namespace brisane
