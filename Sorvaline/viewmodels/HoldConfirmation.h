#pragma once
// The hold-to-confirm press for QML ("HoldConfirmation").
#include "viewmodels/HoldToConfirm.h"

#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class HoldConfirmation : public HoldToConfirm {
    Q_OBJECT
    QML_NAMED_ELEMENT(HoldConfirmation)

public:
    using HoldToConfirm::HoldToConfirm;
};

} // namespace sorvaline
