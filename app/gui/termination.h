#pragma once
// A request to end the program (SIGTERM: a log-out, `kill`) closes the main window as its close
// box does, so its settings are saved; a close the window refuses keeps the program running.
class QWidget;

namespace vermaline::gui {

void CloseOnTermination(QWidget& window);

} // namespace vermaline::gui
