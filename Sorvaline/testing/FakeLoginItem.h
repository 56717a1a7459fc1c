#pragma once
// A login item for tests: a settable status, an optional failure, and a count of calls.
#include "vocabulary/LoginItemControlling.h"

#include <optional>

namespace sorvaline::testing {

class FakeLoginItem : public LoginItemControlling {
public:
    LoginItemStatus currentStatus = LoginItemStatus::notRegistered;
    // When set, register and unregister fail with it and change nothing.
    std::optional<QString> failure;
    int registerCalls = 0;
    int unregisterCalls = 0;

    LoginItemStatus status() const override { return currentStatus; }
    std::expected<void, QString> registerItem() override
    {
        ++registerCalls;
        if (failure)
            return std::unexpected(*failure);
        currentStatus = LoginItemStatus::enabled;
        return {};
    }
    std::expected<void, QString> unregisterItem() override
    {
        ++unregisterCalls;
        if (failure)
            return std::unexpected(*failure);
        currentStatus = LoginItemStatus::notRegistered;
        return {};
    }
};

} // namespace sorvaline::testing
