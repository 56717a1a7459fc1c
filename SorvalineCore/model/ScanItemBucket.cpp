/*
 * Derives an item's bucket from its action alone, with one lambda for each kind of action.
 */
#include "model/ScanItem.h"

#include "model/RegenerableCatalog.h"

namespace sorvaline {

namespace {

// Joins the call operators of several lambdas into one visitor. std::visit then refuses to compile
// if an action kind has no matching lambda.
template <class... F> struct Overloaded : F... { using F::operator()...; };

} // namespace

std::optional<Bucket> ScanItem::bucket() const
{
    using A = ActionKind;
    using Result = std::optional<Bucket>;
    return std::visit(Overloaded{
        [&](const A::Command& c) -> Result {
            if (c.arguments.isEmpty())
                return Bucket::yourCall;
            return isLocalSnapshot() ? std::nullopt : Result(Bucket::yourCall);
        },
        [](const A::RemoveRegenerable& r) -> Result {
            // The bucket comes from the catalogue row; an id without a row gives none.
            const auto pattern = RegenerableCatalog::pattern(r.patternID);
            return pattern ? Result(pattern->bucket) : std::nullopt;
        },
        [](const A::Quarantine&) -> Result { return Bucket::yourCall; },
        [](const A::Archive&) -> Result { return Bucket::yourCall; },
        [](const A::DirectDelete&) -> Result { return Bucket::needs; },
        [](const A::ShowOnly&) -> Result { return Bucket::needs; },
    }, action.value);
}

} // namespace sorvaline
