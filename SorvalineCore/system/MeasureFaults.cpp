/*
 * Keeps one pointer per thread to the faults in force; scopes nest by restoring the previous
 * pointer, so they must end in reverse order.
 */
#include "system/MeasureFaults.h"

namespace sorvaline {

namespace {
thread_local const MeasureFaults* installedFaults = nullptr;
} // namespace

const MeasureFaults* MeasureFaults::current()
{
    return installedFaults;
}

MeasureFaults::Scope::Scope(MeasureFaults faults) : faults_(std::move(faults)), previous_(installedFaults)
{
    installedFaults = &faults_;
}

MeasureFaults::Scope::~Scope()
{
    installedFaults = previous_;
}

} // namespace sorvaline
