#pragma once
// Help > About: the program's name and version, the standards it follows, the
// libraries it uses with their licences, and its own licence notice. Built only
// when asked for, so that it costs the start nothing.

#include <QString>
#include <memory>
#include <string_view>

class QDialog;
class QWidget;

namespace brisane {

inline const QString ABOUT_TITLE = "About Brisane Design Tool";

// The name and version, and the standards: the dialog's head, as rich text.
QString about_heading(std::string_view version);
// The libraries with their licences, then the program's licence notice, as rich text.
QString about_licences();

std::unique_ptr<QDialog> make_about_dialog(QWidget* parent, std::string_view version);

}  // namespace brisane
