// Platform-free part of the log unit.
#include "uLog.h"

#include "uLib.h"

namespace kivo {

// moduleFolder ends with a backslash, so its last field is empty and field -2 is the folder's own
// name. For example, "C:\Apps\Tools\" with "Kivo" gives "Kivo-tools". A name under 3 characters,
// or one equal to the base name, gives the base name alone.
std::string EventSourceNameFor(std::string_view moduleFolder, std::string_view baseName) {
    const std::string folder = lib::LowerAscii(lib::GetToken(moduleFolder, -2, '\\'));
    if (folder.size() < 3 || folder == lib::LowerAscii(baseName)) return std::string(baseName);
    return std::string(baseName) + "-" + folder;
}

// For example, "C:\Apps\", "Kivo" and "PC1" give "C:\Apps\debug-Kivo-PC1.log". The folder must
// already end with a backslash.
std::string DebugFilePath(std::string_view moduleFolder, std::string_view appName, std::string_view computer) {
    return std::string(moduleFolder) + "debug-" + std::string(appName) + "-" + std::string(computer) + ".log";
}

}  // namespace kivo
