#include "actions/ArchiveTreeNode.h"

#include "system/TreeReader.h"
#include "model/FileURL.h"
#include "system/NameOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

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
    // What the walk found at one location, kept until the nodes are put in depth-first order.
    struct Found {
        std::expected<ArchiveTreeNode, ArchiveError> node;
        std::optional<std::vector<std::string>> names; // sorted, once a folder was listed
    };
    std::unordered_map<std::string, Found> found;
    Found& first = found.emplace(url.native(), Found{read(url, top), std::nullopt}).first->second;
    if (!first.node)
        return std::unexpected(first.node.error());

    if (first.node->type == S_IFDIR) {
        // Every entry is read in full by the visitor; the walk's own inspection would only repeat the lstat.
        TreeReader reader = TreeReader::live();
        reader.inspect = [](const std::filesystem::path&) { return std::optional<EntryStat>(EntryStat{}); };
        ReaderVisitor visitor;
        visitor.listed = [&](const std::filesystem::path& folder,
                             const std::optional<std::vector<std::string>>& names) {
            if (names) {
                auto& sorted = found.at(folder.native()).names;
                sorted = *names;
                sortNames(*sorted);
            }
            return true; // a failure is reported where the depth-first order reaches it
        };
        visitor.entry = [&](const std::filesystem::path& folder, const std::string& name,
                            const std::optional<EntryStat>&) {
            const std::filesystem::path location = folder / name;
            const std::string path = found.at(folder.native()).node->path + "/" + name;
            const Found& child = found.emplace(location.native(), Found{read(location, path), std::nullopt}).first->second;
            return child.node && child.node->type == S_IFDIR ? ReaderStep::descend : ReaderStep::next;
        };
        walkReader(reader, url, visitor);
    }

    // Depth first, parent before children; the first problem in that order is the one reported.
    std::vector<ArchiveTreeNode> nodes;
    std::vector<std::filesystem::path> pending{url};
    while (!pending.empty()) {
        const std::filesystem::path location = std::move(pending.back());
        pending.pop_back();
        Found& entry = found.at(location.native());
        if (!entry.node)
            return std::unexpected(entry.node.error());
        const bool isFolder = entry.node->type == S_IFDIR;
        nodes.push_back(std::move(*entry.node));
        if (!isFolder)
            continue;
        if (!entry.names)
            return std::unexpected(ArchiveError(ArchiveError::Kind::sourceUnreadable, pathText(location)));
        for (auto name = entry.names->rbegin(); name != entry.names->rend(); ++name)
            pending.push_back(location / *name);
    }
    return nodes;
}

} // namespace sorvaline
