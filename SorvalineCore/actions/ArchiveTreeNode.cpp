#include "actions/ArchiveTreeNode.h"

#include "system/TreeReader.h"
#include "model/FileURL.h"
#include "system/NameOrder.h"

#include <sys/stat.h>

#include <algorithm>

namespace sorvaline {

std::expected<ArchiveTreeNode, ArchiveError> ArchiveTreeNode::read(const std::filesystem::path& url,
                                                                   const std::string& path)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return std::unexpected(ArchiveError(ArchiveError::Kind::sourceUnreadable, pathText(url)));
    const mode_t type = st.st_mode & S_IFMT;
    if (type != S_IFDIR && type != S_IFREG && type != S_IFLNK)
        return std::unexpected(ArchiveError(ArchiveError::Kind::unsupportedFile, pathText(url)));
    return ArchiveTreeNode{path,
                           std::uint16_t(type),
                           std::int64_t(st.st_size),
                           std::int64_t(st.st_mtim.tv_sec),
                           std::int64_t(st.st_mtim.tv_nsec),
                           path == "." ? 0 : std::uint64_t(st.st_ino)};
}

std::expected<std::vector<ArchiveTreeNode>, ArchiveError> ArchiveTreeNode::snapshot(const std::filesystem::path& url,
                                                                                    const std::string& top)
{
    const TreeReader reader = TreeReader::live();
    std::vector<ArchiveTreeNode> nodes;
    // Pending locations, the next one last; children are pushed in reverse so they come out in order.
    std::vector<std::pair<std::filesystem::path, std::string>> pending{{url, top}};
    while (!pending.empty()) {
        auto [location, path] = std::move(pending.back());
        pending.pop_back();
        auto node = read(location, path);
        if (!node)
            return std::unexpected(node.error());
        const bool isFolder = node->type == S_IFDIR;
        nodes.push_back(std::move(*node));
        if (!isFolder)
            continue;
        auto names = reader.list(location);
        if (!names)
            return std::unexpected(ArchiveError(ArchiveError::Kind::sourceUnreadable, pathText(location)));
        sortNames(*names);
        for (auto name = names->rbegin(); name != names->rend(); ++name)
            pending.emplace_back(location / *name, path + "/" + *name);
    }
    return nodes;
}

} // namespace sorvaline
