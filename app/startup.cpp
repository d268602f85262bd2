#include "app/startup.h"

#include <mutex>

#include "formats/file_format_list.h"
#include "gif/gif_module.h"

namespace vermaline {

void RegisterGraphicClasses() {
    static std::once_flag once;
    // The format registry registers every class it knows with the picture container, and the GIF
    // codec its own; they stay for the life of the process.
    std::call_once(once, [] {
        InitializeFileFormats();
        InitializeGIFModule();
    });
}

} // namespace vermaline
