#pragma once
// The hold-to-confirm press for QML ("HoldConfirmation").
#include "viewmodels/HoldToConfirm.h"

namespace sorvaline {

// The base is named in full: the QML type registry looks it up by that name.
class HoldConfirmation : public sorvaline::HoldToConfirm {
    Q_OBJECT

public:
    using HoldToConfirm::HoldToConfirm;
};

} // namespace sorvaline
