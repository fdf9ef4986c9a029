#pragma once

class QApplication;

namespace brisane {

// Process-wide dark appearance with a blue accent, set before any window exists.
void apply_dark_theme(QApplication& app);

}  // namespace brisane
