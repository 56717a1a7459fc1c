#pragma once
// The view models that pages create or name, registered in this module under their own names. They
// live in the view-model layer, which knows nothing of QML.
#include "viewmodels/HoldConfirmation.h"
#include "viewmodels/ItemsPageModel.h"
#include "viewmodels/OnboardingDriver.h"
#include "viewmodels/OverviewCardsModel.h"
#include "viewmodels/OverviewModel.h"
#include "viewmodels/SectionPages.h"
#include "viewmodels/SystemDataContent.h"
#include "viewmodels/SystemDataInputs.h"

#include <QtQml/qqml.h>

namespace sorvaline {

struct HoldConfirmationType {
    Q_GADGET
    QML_FOREIGN(sorvaline::HoldConfirmation)
    QML_NAMED_ELEMENT(HoldConfirmation)
};

struct ItemsPageModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::ItemsPageModel)
    QML_NAMED_ELEMENT(ItemsPageModel)
};

struct OnboardingDriverType {
    Q_GADGET
    QML_FOREIGN(sorvaline::OnboardingDriver)
    QML_NAMED_ELEMENT(OnboardingDriver)
};

struct OverviewCardsModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::OverviewCardsModel)
    QML_NAMED_ELEMENT(OverviewCardsModel)
    QML_UNCREATABLE("made by the overview model")
};

struct OverviewModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::OverviewModel)
    QML_NAMED_ELEMENT(OverviewModel)
};

struct SectionPagesType {
    Q_GADGET
    QML_FOREIGN(sorvaline::SectionPages)
    QML_NAMED_ELEMENT(SectionPages)
    QML_UNCREATABLE("made by the window state")
};

struct SystemDataContentType {
    Q_GADGET
    QML_FOREIGN(sorvaline::SystemDataContent)
    QML_NAMED_ELEMENT(SystemDataContent)
};

struct SystemDataInputsType {
    Q_GADGET
    QML_FOREIGN(sorvaline::SystemDataInputs)
    QML_NAMED_ELEMENT(SystemDataInputs)
    QML_UNCREATABLE("Made in C++")
};

} // namespace sorvaline
