/*
 * Turns a system error number into a message that names the file, and falls back to the caller's
 * pattern for any other number.
 */
#include "platform/system/file_errors.h"

#include <cerrno>

#include "base/exceptions.h"

namespace vermaline {

std::string FileErrorMessage(int error, const std::string& fileName, const char* otherwise) {
    const char* pattern = otherwise;
    switch (error) {
    case ENOSPC: pattern = messages::kDiskFull; break;
    case EEXIST: pattern = messages::kFileExists; break;
    case EDQUOT: pattern = messages::kQuotaExceeded; break;
    case EROFS: pattern = messages::kReadOnlyFolder; break;
    case EACCES:
    // EACCES and EPERM share the permission message.
    case EPERM: pattern = messages::kPermissionDenied; break;
    default: break;
    }
    return Format(pattern, fileName.c_str());
}

} // namespace vermaline
