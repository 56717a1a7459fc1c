/*
 * Models a card as two closed sets of values, events that happen to it and phases it can be in,
 * each held in a variant. Callers build both through the lowercase factories, and reduce takes a
 * phase and an event and returns the next phase. The state data lives inside the alternatives, so
 * a progress count exists only while cleaning and a message only after a failure.
 */
#pragma once
// The phase of a cleanup card and the one pure function that moves it.
#include "viewmodels/ActionSummary.h"
#include "viewmodels/ConfirmKind.h"
#include "viewmodels/Finish.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace sorvaline {

// Each alternative carries just what the transition needs; those without data are empty structs
// that act as tags.
struct CardEvent {
    struct Progress {
        std::int64_t bytes = 0;
        bool operator==(const Progress&) const = default;
    };
    // Inside CardEvent this name hides the namespace's Finish, which is the outcome shown on the
    // card. The event holds the raw summary, and reduce turns one into the other.
    struct Finish {
        ActionSummary summary;
        bool operator==(const Finish&) const = default;
    };
    struct Fail {
        QString message;
        bool operator==(const Fail&) const = default;
    };
    // Even the empty tags need operator==, since the variant can be compared only if every
    // alternative can.
    struct Trash { bool operator==(const Trash&) const = default; };
    struct Confirm { bool operator==(const Confirm&) const = default; };
    struct Cancel { bool operator==(const Cancel&) const = default; };
    struct Stale { bool operator==(const Stale&) const = default; };
    struct Undone { bool operator==(const Undone&) const = default; };

    // Progress is the first alternative, so a default-constructed event is a progress of 0 bytes.
    std::variant<Progress, Finish, Fail, Trash, Confirm, Cancel, Stale, Undone> value;

    static CardEvent progress(std::int64_t bytes) { return {Progress{bytes}}; }
    static CardEvent finish(ActionSummary summary) { return {Finish{std::move(summary)}}; }
    static CardEvent fail(QString message) { return {Fail{std::move(message)}}; }
    static CardEvent trash() { return {Trash{}}; }
    static CardEvent confirm() { return {Confirm{}}; }
    static CardEvent cancel() { return {Cancel{}}; }
    static CardEvent stale() { return {Stale{}}; }
    static CardEvent undone() { return {Undone{}}; }

    bool operator==(const CardEvent&) const = default;
};

struct CardPhase {
    struct Confirming {
        ConfirmKind plan;
        bool operator==(const Confirming&) const = default;
    };
    // Bytes done so far out of the total; reduce caps done at total.
    struct Cleaning {
        std::int64_t done = 0;
        std::int64_t total = 0;
        bool operator==(const Cleaning&) const = default;
    };
    // Here Finish is the namespace's outcome type; incomplete is set when at least one item
    // failed.
    struct Finished {
        Finish finish;
        bool incomplete = false;
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    struct Idle { bool operator==(const Idle&) const = default; };
    struct Lifted { bool operator==(const Lifted&) const = default; };

    // The initializer is needed: without it the variant would start in its first alternative,
    // Confirming.
    std::variant<Confirming, Cleaning, Finished, Failed, Idle, Lifted> value = Idle{};

    static CardPhase confirming(ConfirmKind plan) { return {Confirming{plan}}; }
    static CardPhase cleaning(std::int64_t done, std::int64_t total) { return {Cleaning{done, total}}; }
    static CardPhase finished(Finish finish, bool incomplete) { return {Finished{finish, incomplete}}; }
    static CardPhase failed(QString message) { return {Failed{std::move(message)}}; }
    static CardPhase idle() { return {Idle{}}; }
    static CardPhase lifted() { return {Lifted{}}; }

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    // Returns null when the phase is another one; the pointer refers into this phase and must not
    // outlive it or a change of it.
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    // Lifted, confirming and cleaning cards hold the action view model busy.
    bool isBusy() const { return is<Lifted>() || is<Confirming>() || is<Cleaning>(); }

    // Pure. `plan` is the card job's plan, or regular with 0 bytes and no undo days without a job.
    static CardPhase reduce(const CardPhase& phase, const CardEvent& event, const ConfirmKind& plan);

    // Compares the data as well as the alternative, so two Cleaning phases with different done
    // bytes are unequal.
    bool operator==(const CardPhase&) const = default;
};

// "Changed since the scan. Nothing was removed."
QString changedSinceScanText();

} // namespace sorvaline
