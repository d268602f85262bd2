#pragma once
// The application's icon (icons/org.vermaline.Vermaline.svg, rendered at 48 and 256 pixels):
// the window shows it, and the desktop entry names the same picture in the icon theme.
#include <QIcon>

namespace vermaline::gui {

QIcon ApplicationIcon();

} // namespace vermaline::gui
