#pragma once
// The main window's place on the desktop, kept between runs as the text "x,y,width,height" of
// its normal geometry (what it comes back to from maximised).
#include <string>

class QWidget;

namespace vermaline::gui {

std::string GeometryText(const QWidget& window);
// Puts the window back where the text says, at least at its minimum size and on a screen: a
// place that no screen shows any more (a monitor removed) puts it in the middle of the screen.
// An empty text, or one that is not four numbers, leaves the window where it is.
void RestoreGeometry(QWidget& window, const std::string& text);

} // namespace vermaline::gui
