/*
 * Turns the reason an open-file check failed into one sentence for the user, the general refusal
 * followed by the cause when there is one.
 */
#include "actions/UseCheckRefusal.h"

#include "texts/CopyActions.h"

namespace sorvaline {

QString useCheckRefusal(const std::optional<UnknownReason>& reason)
{
    // Without a reason the general sentence stands alone.
    if (!reason)
        return Copy::couldNotCheckWhether();
    using Kind = UnknownReason::Kind;
    const QString pid = QString::number(reason->pid);
    const QString command = QString::fromUtf8(reason->command);
    switch (reason->kind) {
    // The two process kinds name the command and the process id; when the command is empty, a
    // wording with the id alone is used, so no blank name shows up in the sentence.
    case Kind::process:
        return Copy::couldNotCheckWhetherBecause(command.isEmpty() ? Copy::unnamedProcessCouldNotBeRead(pid)
                                                                   : Copy::processCouldNotBeRead(command, pid));
    case Kind::processHolding:
        return Copy::couldNotCheckWhetherBecause(command.isEmpty() ? Copy::unnamedProcessHoldingCouldNotBePlaced(pid)
                                                                   : Copy::processHoldingCouldNotBePlaced(command, pid));
    case Kind::hiddenProcesses: return Copy::couldNotCheckWhetherBecause(Copy::processesHidden());
    case Kind::noWatch: return Copy::couldNotCheckWhetherBecause(Copy::couldNotWatchDuringCheck());
    case Kind::processList: return Copy::couldNotCheckWhetherBecause(Copy::processListCouldNotRead());
    case Kind::mounts: return Copy::couldNotCheckWhetherBecause(Copy::mountsCouldNotRead());
    case Kind::overlay: return Copy::couldNotCheckWhetherBecause(Copy::overlayMayBeBuiltOnIt());
    case Kind::changing: return Copy::couldNotCheckWhetherBecause(Copy::keptChangingDuringCheck());
    case Kind::notFound: return Copy::couldNotCheckWhetherBecause(Copy::notAFileOrFolder());
    case Kind::failure: return Copy::couldNotCheckWhetherBecause(Copy::checkStoppedOnError());
    }
    // The switch has no default, which lets a compiler warn about a newly added kind; a value
    // outside the enumeration ends here.
    return Copy::couldNotCheckWhether();
}

} // namespace sorvaline
