#include "app/gui/application_icon.h"

// The icons are compiled into the static GUI library: naming their initialiser here keeps the
// linker from leaving them out of the programs.
static void InitIconResources() { Q_INIT_RESOURCE(vermaline_icons); }

namespace vermaline::gui {

QIcon ApplicationIcon() {
    InitIconResources();
    QIcon icon;
    for (int size : {48, 256})
        icon.addFile(QString(":/icons/org.vermaline.Vermaline-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace vermaline::gui
