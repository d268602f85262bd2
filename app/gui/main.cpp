// vermaline: the batch converter's window.
#include <exception>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/gui/application_forms.h"
#include "app/gui/form1.h"
#include "app/gui/termination.h"
#include "app/gui/guarded_handler.h"
#include "formats/platform/threads.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Vermaline");
    QApplication::setApplicationVersion(VERMALINE_VERSION);
    try {
        // Calls that worker threads hand to the user-interface thread run from the event loop.
        vermaline::TSynchronizer::Instance().SetMainThread();
        QTimer synchronize;
        QObject::connect(&synchronize, &QTimer::timeout, [] {
            vermaline::gui::RunGuarded([] { vermaline::TSynchronizer::Instance().CheckSynchronize(); },
                                       [](const std::string& message) {
                                           QMessageBox::critical(nullptr, "Vermaline", QString::fromStdString(message));
                                       });
        });
        synchronize.start(10);

        vermaline::gui::TApplicationForms forms = vermaline::gui::CreateApplicationForms();
        vermaline::gui::CloseOnTermination(*forms.Form1);
        forms.Form1->show();
        QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, "Vermaline", QString::fromUtf8(error.what()));
    }
    return 0;
}
