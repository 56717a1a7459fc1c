#pragma once
// Asks the user where to save a file. Modal: returns when the user has chosen or cancelled.
#include <QString>

#include <filesystem>
#include <optional>

namespace sorvaline {

class SaveLocationChoosing {
public:
    virtual ~SaveLocationChoosing() = default;

    // Nothing when the user cancelled. Only comma-separated text is offered; new folders are allowed.
    virtual std::optional<std::filesystem::path> chooseCSVDestination(const QString& suggestedName) = 0;
};

} // namespace sorvaline
