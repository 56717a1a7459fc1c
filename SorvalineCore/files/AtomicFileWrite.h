#pragma once
// Replacing a file's whole content so that a reader sees the old bytes or the new ones, never a mix,
// and the new ones survive a power cut once the call returns.
#include <QByteArray>

#include <expected>
#include <filesystem>
#include <system_error>

namespace sorvaline {

// Creates the folder (and its missing parents), writes a complete temporary copy beside the destination,
// renames it over the destination, then syncs the file and the folder. Errors are passed on unchanged.
std::expected<void, std::error_code> writeFileAtomically(const QByteArray& bytes, const std::filesystem::path& destination);

} // namespace sorvaline
