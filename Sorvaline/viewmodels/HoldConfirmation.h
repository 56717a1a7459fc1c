#pragma once
// The hold-to-confirm press for QML ("HoldConfirmation").
#include "viewmodels/HoldToConfirm.h"

namespace sorvaline {

class HoldConfirmation : public HoldToConfirm {
    Q_OBJECT

public:
    using HoldToConfirm::HoldToConfirm;
};

} // namespace sorvaline
