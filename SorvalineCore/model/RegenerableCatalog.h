#pragma once
// The fixed catalogue of regenerable output shapes: the patterns a removeRegenerable action names.
#include "model/RegenerablePattern.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorvaline::RegenerableCatalog {

// Every pattern: base, developer-tool, agent, browser and setting rows, in that order.
const std::vector<RegenerablePattern>& all();
const std::vector<RegenerablePattern>& baseRows();
// The Xcode rows, then the package-cache rows, then the editor rows.
const std::vector<RegenerablePattern>& developerToolRows();
const std::vector<RegenerablePattern>& packageCacheRows();
const std::vector<RegenerablePattern>& editorRows();
const std::vector<RegenerablePattern>& agentRows();
const std::vector<RegenerablePattern>& browserRows();
// Package caches whose folders only a tool's own setting names; the platform's tool places say where.
const std::vector<RegenerablePattern>& settingRows();

std::optional<RegenerablePattern> pattern(const QString& id);

} // namespace sorvaline::RegenerableCatalog
