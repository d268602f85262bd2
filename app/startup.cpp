#include "app/startup.h"

#include <mutex>

#include "formats/file_format_list.h"

namespace vermaline {

void RegisterGraphicClasses() {
    static std::once_flag once;
    // The format registry registers every class it knows with the picture container; it stays
    // for the life of the process.
    std::call_once(once, [] { InitializeFileFormats(); });
}

} // namespace vermaline
