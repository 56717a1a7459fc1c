/*
 * Turns C++ values into strings and string-keyed maps that the sheets can read through Qt's
 * property system. The text methods hand their work to other classes and keep no state here. The
 * two static converters flatten a support message and a release-notes presentation. Their map keys
 * are the contract with the reader, so renaming one means changing both sides.
 */
#include "viewmodels/SheetTexts.h"

#include "vocabulary/AppText.h"
#include "viewmodels/MailFallbackText.h"
#include "viewmodels/OnboardingContent.h"

namespace sorvaline {

QString SheetTexts::appDisplayName() const
{
    return OnboardingContent::appDisplayName(AppBundle::main());
}

QString SheetTexts::diagnosticsPart(const QString& body) const
{
    return MailFallbackText::diagnosticsPart(body);
}

QString SheetTexts::displayVersion(const QString& version) const
{
    return WhatsNewEntry::displayVersion(version);
}

QVariantMap SheetTexts::messageValue(const SupportMessage& message)
{
    return {{QStringLiteral("id"), message.id()},
            {QStringLiteral("subject"), message.subject},
            {QStringLiteral("body"), message.body}};
}

QVariantMap SheetTexts::presentationValue(const WhatsNewPresentation& presentation)
{
    QVariantList items;
    // Keeps the entry's order. Titles and bodies go through AppText here, while the symbol stays a
    // plain name.
    for (const WhatsNewItem& item : presentation.entry.items) {
        items << QVariantMap{{QStringLiteral("symbol"), item.symbol},
                             {QStringLiteral("title"), AppText::text(item.title)},
                             {QStringLiteral("body"), AppText::text(item.body)}};
    }
    QVariantMap value{{QStringLiteral("id"), presentation.id()},
                      {QStringLiteral("version"), presentation.entry.version},
                      {QStringLiteral("items"), items},
                      {QStringLiteral("asksCrashReports"), presentation.asksCrashReports},
                      {QStringLiteral("origin"), presentation.origin == WhatsNewPresentation::Origin::update
                                                     ? QStringLiteral("update")
                                                     : QStringLiteral("menu")}};
    // The key is left out when the earlier version is unknown, so a reader can test for its
    // presence.
    if (presentation.updatedFrom)
        value.insert(QStringLiteral("updatedFrom"), *presentation.updatedFrom);
    return value;
}

} // namespace sorvaline
