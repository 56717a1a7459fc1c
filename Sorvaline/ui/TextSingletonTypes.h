#pragma once
// The view models that give the pages their texts, registered in this module as singletons under the
// names the QML reads. They live in the view-model layer, which knows nothing of QML; the engine makes
// one of each with its default constructor.
#include "viewmodels/ByteTextFunctions.h"
#include "viewmodels/ItemTexts.h"
#include "viewmodels/OnboardingTexts.h"
#include "viewmodels/SettingsTexts.h"
#include "viewmodels/SheetTexts.h"
#include "viewmodels/TextFunctions.h"

#include <QtQml/qqml.h>

namespace sorvaline {

struct ByteTextType {
    Q_GADGET
    QML_FOREIGN(sorvaline::ByteTextFunctions)
    QML_SINGLETON
    QML_NAMED_ELEMENT(ByteText)
};

struct ItemTextsType {
    Q_GADGET
    QML_FOREIGN(sorvaline::ItemTexts)
    QML_SINGLETON
    QML_NAMED_ELEMENT(ItemTexts)
};

struct OnboardingTextsType {
    Q_GADGET
    QML_FOREIGN(sorvaline::OnboardingTexts)
    QML_SINGLETON
    QML_NAMED_ELEMENT(OnboardingTexts)
};

struct SettingsTextsType {
    Q_GADGET
    QML_FOREIGN(sorvaline::SettingsTexts)
    QML_SINGLETON
    QML_NAMED_ELEMENT(SettingsTexts)
};

struct SheetTextsType {
    Q_GADGET
    QML_FOREIGN(sorvaline::SheetTexts)
    QML_SINGLETON
    QML_NAMED_ELEMENT(SheetTexts)
};

struct TextsType {
    Q_GADGET
    QML_FOREIGN(sorvaline::TextFunctions)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Texts)
};

} // namespace sorvaline
