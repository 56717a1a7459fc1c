#pragma once
// Whether the application starts when the user logs in, as the system reports and changes it.
#include <QString>

#include <expected>

namespace sorvaline {

enum class LoginItemStatus { enabled, notRegistered, requiresApproval, notFound };

class LoginItemControlling {
public:
    virtual ~LoginItemControlling() = default;

    // Read anew on every call; never fails.
    virtual LoginItemStatus status() const = 0;
    // The system's answer is passed on as it is: registering twice is asked twice.
    virtual std::expected<void, QString> registerItem() = 0;
    virtual std::expected<void, QString> unregisterItem() = 0;
};

} // namespace sorvaline
