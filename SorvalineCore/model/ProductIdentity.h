/*
 * Holds the names as shared constants; being inline, each is one object across all sources that
 * include it.
 */
#pragma once
// The product's fixed names.
#include <QString>

namespace sorvaline::ProductIdentity {

inline const QString appName = QStringLiteral("Sorvaline");
// Copies appName, which must stay declared above it to be initialized first.
inline const QString productName = appName;
inline const QString archivesFolderName = QStringLiteral("Archives");
inline const QString quarantineFolderName = QStringLiteral(".Sorvaline-Quarantine");
inline const QString bundleIdentifier = QStringLiteral("com.marrowfield.sorvaline");
inline const QString commandLineToolName = QStringLiteral("sorvaline");

} // namespace sorvaline::ProductIdentity
