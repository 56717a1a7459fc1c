#pragma once
// What the rule list and the rule editor show of a cleanup rule, the sources a rule may name, and the
// text stored under the cleanupRules preference.
#include "model/SourceID.h"
#include "rules/CleanupRule.h"
#include "system/PlatformLayout.h"

#include <QString>

#include <vector>

namespace sorvaline::CleanupRuleTexts {

// The sources' titles in plain text order, joined with ", ".
QString sourceNames(const CleanupRule& rule);
QString summary(const CleanupRule& rule);
// The sources of the content sections in section order, without developer-mode sources when it is
// off, without those that have nothing to find where `layout` applies, and never those whose items a
// rule must not clean unattended.
std::vector<SourceID> offerableSources(bool developerMode, const PlatformLayout& layout);
// The same where this program runs.
std::vector<SourceID> offerableSources(bool developerMode);
// Compact JSON with sorted keys; "[]" when it cannot be made.
QString jsonString(const std::vector<CleanupRule>& rules);

} // namespace sorvaline::CleanupRuleTexts
