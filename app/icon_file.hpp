#pragma once
// The window icon, read from a file that might not be one.

#include <QIcon>
#include <string>

namespace brisane {

// Every image the icon file holds, or a null icon when it is missing, is no image, or is
// no regular file. The bytes are read without blocking first: the toolkit's own loader
// opens a named pipe in the icon's place and waits for a writer for ever.
QIcon load_icon_file(const std::string& path);

}  // namespace brisane
