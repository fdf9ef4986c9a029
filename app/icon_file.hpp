#pragma once
// The window icon, read from a file that might not be one.

#include <QIcon>
#include <QImage>
#include <string>
#include <vector>

namespace brisane {

// Every image the icon file holds, none when it is missing, is no image, or is no regular
// file. The bytes are read without blocking first: the toolkit's own loader opens a named
// pipe in the icon's place and waits for a writer for ever. Images, not pixmaps: safe on
// any thread.
std::vector<QImage> read_icon_file(const std::string& path);

// The icon with each of `images` as one of its sizes. On the UI thread.
QIcon icon_of(const std::vector<QImage>& images);

}  // namespace brisane
