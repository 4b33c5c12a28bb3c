/*
 * Maps each standard folder the search-path function knows to a path under the Environment
 * folders, for the user domain only; Application Support is created on the spot inside the library
 * folder.
 */
#include "platform/foundation/NSPathUtilities.h"

#include <filesystem>

#include "platform/foundation/Environment.h"

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask, bool expandTilde)
{
    // A mask without the user bit yields an empty list, as does any directory the switch lacks.
    if (!(domainMask & NSUserDomainMask)) return {};
    switch (directory) {
    case NSDocumentDirectory: return {Environment::documentsFolder().string()};
    case NSCachesDirectory: return {Environment::cachesFolder().string()};
    case NSLibraryDirectory: return {Environment::libraryFolder().string()};
    case NSApplicationSupportDirectory: {
        const auto folder = Environment::libraryFolder() / "Application Support";
        std::error_code ec;
        // Creation errors go into ec and are ignored; the path is returned either way.
        std::filesystem::create_directories(folder, ec);
        return {folder.string()};
    }
    }
    return {};
}

std::string NSDocumentsDirectory()
{
    return Environment::documentsFolder().string();
}
