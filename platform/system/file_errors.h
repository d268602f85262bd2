#pragma once
// Why a file could not be created or written, in the user's words, from the system's error
// number: the disk or quota is full, the folder is read-only, permission is refused.
#include <string>

namespace vermaline {

namespace messages {
inline constexpr const char* kDiskFull = "Disque plein : impossible d'écrire le fichier %s";
inline constexpr const char* kQuotaExceeded = "Quota disque dépassé : impossible d'écrire le fichier %s";
inline constexpr const char* kReadOnlyFolder = "Dossier en lecture seule : impossible d'écrire le fichier %s";
inline constexpr const char* kPermissionDenied = "Permission refusée : impossible d'écrire le fichier %s";
inline constexpr const char* kFileExists = "Le fichier %s existe déjà : il n'est pas remplacé";
inline constexpr const char* kFileWrite = "Erreur d'écriture dans le fichier %s";
} // namespace messages

// The message for fileName after the error number error; otherwise (a pattern taking the file
// name) when the number says nothing the user can act on.
std::string FileErrorMessage(int error, const std::string& fileName, const char* otherwise);

} // namespace vermaline
