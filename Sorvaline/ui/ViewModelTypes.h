/*
 * Describes view models to the QML type registration from outside their classes. Each struct is an
 * empty gadget whose QML_FOREIGN names the class meant, and the other macros settle what a
 * document may do with it. A named type with a QML_UNCREATABLE reason can be named but not
 * instantiated, a named type without one can be created in QML, and an anonymous type can be
 * reached through properties but not named. The structs hold no data and share no state, so their
 * order here has no effect.
 */
#pragma once
// The view models that pages create or name, registered in this module under their own names. They
// live in the view-model layer, which knows nothing of QML.
#include "viewmodels/AccountingViewModel.h"
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/AppDelegate.h"
#include "viewmodels/AppModel.h"
#include "viewmodels/HoldConfirmation.h"
#include "viewmodels/HoldToConfirm.h"
#include "viewmodels/ItemFilterStore.h"
#include "viewmodels/ItemsPageModel.h"
#include "viewmodels/Navigator.h"
#include "viewmodels/OnboardingDriver.h"
#include "viewmodels/OnboardingFlow.h"
#include "viewmodels/OverviewCardsModel.h"
#include "viewmodels/OverviewModel.h"
#include "viewmodels/QuarantineViewModel.h"
#include "viewmodels/SafetyNetRowList.h"
#include "viewmodels/ScanViewModel.h"
#include "viewmodels/SectionPages.h"
#include "viewmodels/SettingsViewModel.h"
#include "viewmodels/SystemDataContent.h"
#include "viewmodels/ToolCardsPage.h"
#include "viewmodels/UpdatesModel.h"
#include "viewmodels/WindowState.h"

#include <QtQml/qqml.h>

namespace sorvaline {

// The reason text is what QML reports when a document tries to create the type. An existing object
// can still reach QML through a property or a method's return value.
struct AccountingViewModelType {
    // moc reads the registration macros from the gadget; without Q_GADGET the struct would be
    // passed over and the name would be unknown to QML.
    Q_GADGET
    QML_FOREIGN(sorvaline::AccountingViewModel)
    QML_NAMED_ELEMENT(AccountingViewModel)
    QML_UNCREATABLE("made by the application model")
};

struct ActionViewModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::ActionViewModel)
    QML_NAMED_ELEMENT(ActionViewModel)
    QML_UNCREATABLE("made by the application model")
};

struct AppDelegateType {
    Q_GADGET
    QML_FOREIGN(sorvaline::AppDelegate)
    QML_NAMED_ELEMENT(AppDelegate)
    QML_UNCREATABLE("made by the program")
};

struct AppModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::AppModel)
    QML_NAMED_ELEMENT(AppModel)
    QML_UNCREATABLE("made by the program")
};

struct ItemFilterStoreType {
    Q_GADGET
    QML_FOREIGN(sorvaline::ItemFilterStore)
    QML_NAMED_ELEMENT(ItemFilterStore)
    QML_UNCREATABLE("made by the program")
};

struct NavigatorType {
    Q_GADGET
    QML_FOREIGN(sorvaline::Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_UNCREATABLE("made by the application model")
};

struct OnboardingFlowType {
    Q_GADGET
    QML_FOREIGN(sorvaline::OnboardingFlow)
    QML_NAMED_ELEMENT(OnboardingFlow)
    QML_UNCREATABLE("made by the program")
};

struct QuarantineViewModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::QuarantineViewModel)
    QML_NAMED_ELEMENT(QuarantineViewModel)
    QML_UNCREATABLE("made by the program")
};

struct ScanViewModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::ScanViewModel)
    QML_NAMED_ELEMENT(ScanViewModel)
    QML_UNCREATABLE("made by the application model")
};

struct SettingsViewModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::SettingsViewModel)
    QML_NAMED_ELEMENT(SettingsViewModel)
    QML_UNCREATABLE("made by the program")
};

struct WindowStateType {
    Q_GADGET
    QML_FOREIGN(sorvaline::WindowState)
    QML_NAMED_ELEMENT(WindowState)
    QML_UNCREATABLE("made by the program")
};

// Having no QML_UNCREATABLE, it can be written as an element in a document, which needs the class
// to keep a default constructor.
struct HoldConfirmationType {
    Q_GADGET
    QML_FOREIGN(sorvaline::HoldConfirmation)
    QML_NAMED_ELEMENT(HoldConfirmation)
};

// Created from QML, so its constructor cannot be given anything; what it needs has to arrive later
// through properties or calls.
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

// Can be named as a type but not created, unlike the overview model that its reason text points
// to.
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

// Known to the module without a name: the types of the named ones' properties and their bases.
struct HoldToConfirmType {
    // Anonymous, so a document can use such an object's properties yet has no type name for it;
    // giving it one would take QML_NAMED_ELEMENT instead.
    Q_GADGET
    QML_FOREIGN(sorvaline::HoldToConfirm)
    QML_ANONYMOUS
};

struct SafetyNetRowListType {
    Q_GADGET
    QML_FOREIGN(sorvaline::SafetyNetRowList)
    QML_ANONYMOUS
};

struct ToolCardsPageType {
    Q_GADGET
    QML_FOREIGN(sorvaline::ToolCardsPage)
    QML_ANONYMOUS
};

struct UpdatesModelType {
    Q_GADGET
    QML_FOREIGN(sorvaline::UpdatesModel)
    QML_ANONYMOUS
};

} // namespace sorvaline
