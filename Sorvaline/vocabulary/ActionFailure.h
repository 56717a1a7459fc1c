#pragma once
// Any error an action, a store or the executor's construction can end with, as the apply path words it.
#include "actions/ActionError.h"
#include "actions/ArchiveError.h"
#include "actions/DeletionLogError.h"
#include "actions/QuarantineError.h"
#include "actions/StoreOperationError.h"
#include "system/AdminRunning.h"
#include "system/ShellRunning.h"

#include <QString>

#include <expected>
#include <utility>
#include <variant>

namespace sorvaline {

// An error of a kind the apply path has no sentence for; the detail is for logs only.
struct OtherFailure {
    QString detail;
    bool operator==(const OtherFailure&) const = default;
};

using ActionFailure = std::variant<ActionError, AdminError, ShellError, QuarantineError, ArchiveError,
                                   DeletionLogError, StoreOperationError, OtherFailure>;

// What an awaited operation answers. A coroutine task cannot carry std::expected itself (GCC 12 recurses
// on its comparison operators), so it carries this.
template <typename T>
struct Attempt {
    std::expected<T, ActionFailure> result;

    Attempt(T value) : result(std::move(value)) {}
    Attempt(ActionFailure failure) : result(std::unexpected(std::move(failure))) {}
};

} // namespace sorvaline
