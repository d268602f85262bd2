/*
 * Turns SIGTERM into a close of the main window by the self-pipe route: the handler writes one
 * byte into a socket pair, and a notifier in the Qt event loop reads it and closes the window.
 */
#include "app/gui/termination.h"

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <QSocketNotifier>
#include <QWidget>

namespace vermaline::gui {

namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
int terminationSockets[2] = {-1, -1};

void OnTermination(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationSockets[0], &byte, 1);
}

} // namespace

void CloseOnTermination(QWidget& window) {
    // If the pair cannot be made, no handler is installed and SIGTERM keeps its default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationSockets) != 0) return;
    auto* notifier = new QSocketNotifier(terminationSockets[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(terminationSockets[1], &byte, 1);
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace vermaline::gui
