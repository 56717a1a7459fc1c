#pragma once
// The only external command lines the executor agrees to run, each accepted only in its exact shape.
#include "system/LocalSnapshot.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace sorvaline {

struct ActionCommand {
    // Behind the administrator password; the name is "com.apple.TimeMachine.<date>.local", no date.
    struct DeleteSnapshot {
        LocalSnapshot snapshot;
        bool operator==(const DeleteSnapshot&) const = default;
    };
    // The arguments for /usr/bin/xcrun, beginning with "simctl".
    struct Simctl {
        QStringList arguments;
        bool operator==(const Simctl&) const = default;
    };
    struct RemoveWorktree {
        QString repo;
        QString path;
        bool operator==(const RemoveWorktree&) const = default;
    };
    struct PruneWorktrees {
        QString repo;
        bool operator==(const PruneWorktrees&) const = default;
    };
    struct Docker {
        QString executable;
        QStringList args;
        bool operator==(const Docker&) const = default;
    };

    using Value = std::variant<DeleteSnapshot, Simctl, RemoveWorktree, PruneWorktrees, Docker>;
    Value value;

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    // The item's command list (program first) when every element has an accepted shape; exact,
    // case-sensitive comparisons only, but git's paths compare by their components and may hold no
    // "." or "..". `dockerCandidates` are the only programs accepted for Docker.
    static std::optional<ActionCommand> parse(const QStringList& arguments,
                                              const std::vector<std::filesystem::path>& dockerCandidates);

    bool operator==(const ActionCommand&) const = default;
};

} // namespace sorvaline
