#pragma once
// A monitoring alert as shown: its kind and its already localized title and body.
#include "monitor/AlertKind.h"

#include <QString>

namespace sorvaline {

struct Alert {
    AlertKind kind;
    QString title;
    QString body;

    bool operator==(const Alert&) const = default;
};

} // namespace sorvaline
