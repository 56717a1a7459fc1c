#pragma once
// What the window's two sheets read from C++ ("SheetTexts"): the support address, the diagnostics
// part of a message, the release notes' texts, and the values the window hands the sheets.
#include "services/SupportMail.h"
#include "services/WhatsNew.h"

#include <QObject>
#include <QVariantMap>

namespace sorvaline {

class SheetTexts : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)
    Q_PROPERTY(QString appDisplayName READ appDisplayName CONSTANT)

public:
    using QObject::QObject;

    QString supportAddress() const { return SupportMailer::supportAddress; }
    QString appDisplayName() const;

    Q_INVOKABLE QString diagnosticsPart(const QString& body) const;
    Q_INVOKABLE QString displayVersion(const QString& version) const;

    // The values the window gives the sheets: {subject, body}, and {id, version, items: [{symbol,
    // title, body}] with the texts localized, updatedFrom (absent when unknown), asksCrashReports,
    // origin ("update" or "menu")}.
    static QVariantMap messageValue(const SupportMessage& message);
    static QVariantMap presentationValue(const WhatsNewPresentation& presentation);
};

} // namespace sorvaline
