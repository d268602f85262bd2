// vermaline [FILE|FOLDER...]: the batch converter's window, opened on the folder of the first
// file with the given files selected (a folder: that folder), as a file manager's "Open with"
// starts it.
#include <exception>
#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

#include "app/gui/application_forms.h"
#include "app/gui/form1.h"
#include "app/gui/termination.h"
#include "app/gui/guarded_handler.h"
#include "app/gui/system_clipboard.h"
#include "platform/system/threads.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Vermaline");
    QApplication::setApplicationVersion(VERMALINE_VERSION);
    // The desktop entry's name, by which desktops find the window's entry and icon.
    QGuiApplication::setDesktopFileName("org.vermaline.Vermaline");
    try {
        auto showError = [](const std::string& message) {
            QMessageBox::critical(nullptr, "Vermaline", QString::fromStdString(message));
        };
        // Errors that worker threads report, and calls they hand to the user-interface thread,
        // which the event loop runs as soon as they arrive.
        vermaline::SetErrorDisplay(showError);
        vermaline::SetClipboard(std::make_unique<vermaline::gui::TSystemClipboard>());
        vermaline::TSynchronizer::Instance().SetMainThread();
        vermaline::TSynchronizer::Instance().SetArrivalNotifier([&application, showError] {
            QMetaObject::invokeMethod(
                &application,
                [showError] {
                    vermaline::gui::RunGuarded([] { vermaline::TSynchronizer::Instance().CheckSynchronize(); }, showError);
                },
                Qt::QueuedConnection);
        });

        vermaline::gui::TApplicationForms forms = vermaline::gui::CreateApplicationForms();
        vermaline::gui::CloseOnTermination(*forms.Form1);
        forms.Form1->show();
        // After the first showing, which restores the stored folders: the arguments win.
        forms.Form1->OpenPaths(QApplication::arguments().mid(1));
        QApplication::exec();
        vermaline::TSynchronizer::Instance().SetArrivalNotifier(nullptr);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, "Vermaline", QString::fromUtf8(error.what()));
    }
    return 0;
}
