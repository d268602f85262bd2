/*
 * Calls the handler and passes the message of any std::exception to showError, swallowing EAbort;
 * thrown types of other kinds propagate.
 */
#include "app/gui/guarded_handler.h"

#include <exception>

#include "base/exceptions.h"

namespace vermaline::gui {

void RunGuarded(const std::function<void()>& handler, const std::function<void(const std::string&)>& showError) {
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
        showError(error.what());
    }
}

} // namespace vermaline::gui
