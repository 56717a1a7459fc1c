/*
 * Holds one of four states in a variant, built by the static factories and read back by type
 * through is and get, so a message can be reached only in the states that carry one. A status
 * nobody has set counts as waiting.
 */
#pragma once
// The apply state of one item of the last batch.
#include <QString>

#include <optional>
#include <variant>

namespace sorvaline {

struct RowStatus {
    struct Done {
        QString message;
        std::optional<QString> note;
        bool operator==(const Done&) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    struct Waiting { bool operator==(const Waiting&) const = default; };
    struct Running { bool operator==(const Running&) const = default; };

    std::variant<Done, Failed, Waiting, Running> value = Waiting{};

    static RowStatus done(QString message, std::optional<QString> note = std::nullopt)
    {
        return {Done{std::move(message), std::move(note)}};
    }
    static RowStatus failed(QString message) { return {Failed{std::move(message)}}; }
    static RowStatus waiting() { return {Waiting{}}; }
    static RowStatus running() { return {Running{}}; }

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    // Null when another state is held. The pointer aims into value, so it must not be kept past a
    // new assignment or the life of this object.
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    bool operator==(const RowStatus&) const = default;
};

} // namespace sorvaline
