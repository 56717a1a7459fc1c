/*
 * Holds one of six actions as a variant, two of which carry data: a command's argument list and a
 * pattern id. Values are built through the static factories, asked about with is and get, and
 * compared by case and payload together. The JSON pair turns them into an object and back.
 */
#pragma once
// What acting on an item does.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <variant>

namespace sorvaline {

struct ActionKind {
    struct Quarantine { bool operator==(const Quarantine&) const = default; };
    struct Archive { bool operator==(const Archive&) const = default; };
    struct DirectDelete { bool operator==(const DirectDelete&) const = default; };
    struct Command {
        QStringList arguments; // the first element names the program
        bool operator==(const Command&) const = default;
    };
    struct ShowOnly { bool operator==(const ShowOnly&) const = default; };
    struct RemoveRegenerable {
        QString patternID;
        bool operator==(const RemoveRegenerable&) const = default;
    };

    using Value = std::variant<Quarantine, Archive, DirectDelete, Command, ShowOnly, RemoveRegenerable>;
    // The index of the alternative held picks the case name, so reordering the alternatives
    // changes the JSON. A default-built action is a Quarantine, the first alternative.
    Value value;

    static ActionKind quarantine() { return {Quarantine{}}; }
    static ActionKind archive() { return {Archive{}}; }
    static ActionKind directDelete() { return {DirectDelete{}}; }
    static ActionKind command(QStringList arguments) { return {Command{std::move(arguments)}}; }
    static ActionKind showOnly() { return {ShowOnly{}}; }
    static ActionKind removeRegenerable(QString patternID) { return {RemoveRegenerable{std::move(patternID)}}; }

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    // Null when another case is held. The pointer reaches into this object, so it must not outlive
    // it or a change of case.
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    // The case name, which is also the coding key.
    QString caseName() const;

    QJsonObject toJson() const;
    static std::expected<ActionKind, QString> fromJson(const QJsonValue& json);

    bool operator==(const ActionKind&) const = default;
};

} // namespace sorvaline
