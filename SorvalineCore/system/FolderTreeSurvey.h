#pragma once
// What one pass over a folder tree found: whether it can be acted on as a whole, and what it pinned.
#include "files/FileIdentity.h"

#include <QDateTime>

#include <string>
#include <variant>
#include <vector>

namespace sorvaline {

// A direct entry of the surveyed root, so that a later action can confirm it acts on what was surveyed.
struct PinnedChild {
    std::string name; // exactly as the listing returned it
    FileIdentity identity;

    bool operator==(const PinnedChild&) const = default;
};

struct SurveyResult {
    FileIdentity root;
    QDateTime newest;                 // latest change anywhere in the tree, the root included
    std::vector<PinnedChild> children; // sorted by name; empty when the root is not a folder

    bool operator==(const SurveyResult&) const = default;
};

// The three problem cases do not say where the problem lies.
struct TreeSurvey {
    struct Uniform {
        SurveyResult result;
        bool operator==(const Uniform&) const = default;
    };
    struct Unreadable { bool operator==(const Unreadable&) const = default; };
    struct ForeignDevice { bool operator==(const ForeignDevice&) const = default; };
    struct LiveEndpoint { bool operator==(const LiveEndpoint&) const = default; };

    using Value = std::variant<Uniform, Unreadable, ForeignDevice, LiveEndpoint>;
    Value value;

    static TreeSurvey uniform(SurveyResult result) { return {Uniform{std::move(result)}}; }
    static TreeSurvey unreadable() { return {Unreadable{}}; }
    static TreeSurvey foreignDevice() { return {ForeignDevice{}}; }
    static TreeSurvey liveEndpoint() { return {LiveEndpoint{}}; }

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    const SurveyResult* result() const
    {
        const auto* u = std::get_if<Uniform>(&value);
        return u ? &u->result : nullptr;
    }

    bool operator==(const TreeSurvey&) const = default;
};

} // namespace sorvaline
