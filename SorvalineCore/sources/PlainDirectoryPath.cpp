/*
 * Walks the path piece by piece from the base, asking entryKind at each step, so "a/b" checks
 * base/a before base/a/b and stops at the first that is no folder.
 */
#include "sources/PlainDirectoryPath.h"

#include "sources/EntryKind.h"

namespace sorvaline {

bool isPlainDirectoryPath(std::string_view relativePath, const std::filesystem::path& base)
{
    std::filesystem::path current = base;
    bool anyPiece = false;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        const std::size_t slash = relativePath.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? relativePath.size() : slash;
        if (end > start) {
            anyPiece = true;
            current /= std::string(relativePath.substr(start, end - start));
            if (entryKind(current) != EntryKind::directory)
                return false;
        }
        if (slash == std::string_view::npos)
            break;
        // After a trailing slash, start equals the size; that last empty piece is skipped.
        start = slash + 1;
    }
    return anyPiece;
}

} // namespace sorvaline
