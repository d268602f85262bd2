#pragma once
// Window handlers run through this guard: an error a handler raises goes to the window's error
// display and never reaches Qt's event loop, which cannot carry an exception (the program would
// end). The silent abort is dropped, as the batch drops it.
#include <functional>
#include <string>

namespace vermaline::gui {

void RunGuarded(const std::function<void()>& handler, const std::function<void(const std::string&)>& showError);

} // namespace vermaline::gui
