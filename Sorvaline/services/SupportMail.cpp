/*
 * Gathers facts about the app and system, formats them as a short text block, and puts that block
 * under a set of prompts in a support mail. SupportMailer opens the mail as a mailto URL and waits
 * for the answer in a coroutine. A message that was not taken is kept as the fallback, and a later
 * success clears it. Writes are numbered so that a late answer to an older one changes nothing.
 */
#include "services/SupportMail.h"

#include "model/ProductIdentity.h"
#include "vocabulary/AppText.h"

#include <QLocale>
#include <QPointer>
#include <QSysInfo>

namespace sorvaline {

namespace {

// A missing key and a value of another type both give an empty string; numbers are not converted.
QString textValue(const QVariantMap& info, const QString& key)
{
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

const QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

} // namespace

SupportDiagnostics::Inputs SupportDiagnostics::Inputs::current()
{
    Inputs inputs;
    inputs.info = AppBundle::main().info;
    // Missing parts stay 0, and a part that is not a number becomes 0: "14.5" gives 14, 5, 0.
    const QStringList pieces = QSysInfo::productVersion().split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < pieces.size(); ++i)
        inputs.osVersion[std::size_t(i)] = pieces.at(i).toInt();
#if defined(__aarch64__) || defined(__arm64__)
    inputs.isAppleSilicon = true;
#endif
#if !defined(Q_OS_MACOS)
    // The distribution as /etc/os-release names it, not the kernel, which names the build host.
    inputs.systemName = QSysInfo::prettyProductName();
    inputs.machine = QSysInfo::currentCpuArchitecture();
#endif
    const QStringList languages = QLocale().uiLanguages();
    inputs.language = languages.isEmpty() ? QString() : languages.first();
    return inputs;
}

SupportDiagnostics SupportDiagnostics::make(const Inputs& inputs, bool crashReports, bool fullDiskAccess)
{
    SupportDiagnostics d;
    // The product's own name steps in only when the bundle value is missing or not text; an empty
    // text value is kept.
    const QVariant name = inputs.info.value(QStringLiteral("CFBundleName"));
    d.appName = name.typeId() == QMetaType::QString ? name.toString() : ProductIdentity::appName;
    d.version = textValue(inputs.info, QStringLiteral("CFBundleShortVersionString"));
    d.build = textValue(inputs.info, QStringLiteral("CFBundleVersion"));
    // An empty systemName is what marks a Mac here, and the same test decides below whether the
    // disk access line appears.
    if (inputs.systemName.isEmpty()) {
        d.macOS = QString::number(inputs.osVersion[0]) + QLatin1Char('.') + QString::number(inputs.osVersion[1]);
        // A zero patch number is left out: 14, 5, 0 reads "14.5", while 15, 3, 1 reads "15.3.1".
        if (inputs.osVersion[2] >= 1)
            d.macOS += QLatin1Char('.') + QString::number(inputs.osVersion[2]);
        d.mac = inputs.isAppleSilicon ? QStringLiteral("Apple silicon") : QStringLiteral("Intel");
    } else {
        d.macOS = inputs.systemName;
        d.mac = inputs.machine;
        d.systemLabel = QStringLiteral("System");
        d.machineLabel = QStringLiteral("Machine");
    }
    d.language = inputs.language.isEmpty() ? QStringLiteral("en") : inputs.language;
    d.crashReports = onOff(crashReports);
    // Only the Mac has a Full Disk Access switch; elsewhere the line would report a setting that is not there.
    if (inputs.systemName.isEmpty())
        d.fullDiskAccess = onOff(fullDiskAccess);
    return d;
}

// The labels here are fixed English and do not pass through AppText, unlike the prompts above them
// in the mail. The block ends without a line break.
QString SupportDiagnostics::text() const
{
    return QStringLiteral("App: ") + appName + QLatin1Char(' ') + version + QStringLiteral(" (") + build +
           QStringLiteral(")\n") + systemLabel + QStringLiteral(": ") + macOS + QLatin1Char('\n') + machineLabel +
           QStringLiteral(": ") + mac + QStringLiteral("\nLanguage: ") +
           language + QStringLiteral("\nCrash reports: ") + crashReports +
           (fullDiskAccess.isEmpty() ? QString() : QStringLiteral("\nFull Disk Access: ") + fullDiskAccess);
}

QStringList supportPrompts(SupportKind kind, const QString& appName)
{
    if (kind == SupportKind::problem)
        return {AppText::text(QStringLiteral("What happened?")), AppText::text(QStringLiteral("What did you expect?")),
                AppText::text(QStringLiteral("Steps to reproduce"))};
    return {AppText::text(QStringLiteral("What would you like %@ to do?"), {appName}),
            AppText::text(QStringLiteral("How would it help you?"))};
}

SupportMessage SupportMessage::make(SupportKind kind, const SupportDiagnostics& diagnostics)
{
    SupportMessage message;
    message.subject = QLatin1Char('[') + diagnostics.appName + QLatin1Char(' ') + diagnostics.version +
                      QLatin1Char(']') +
                      (kind == SupportKind::problem ? QStringLiteral(" Problem") : QStringLiteral(" Feature idea"));
    // The line breaks leave two blank lines after each prompt for the user's answer.
    for (const QString& prompt : supportPrompts(kind, diagnostics.appName))
        message.body += prompt + QStringLiteral("\n\n\n");
    message.body += QStringLiteral("--\n") + diagnostics.text();
    return message;
}

SupportMailer::SupportMailer(SupportPorts ports, std::function<SupportDiagnostics()> diagnostics, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), diagnostics_(std::move(diagnostics))
{
}

void SupportMailer::setFallback(std::optional<SupportMessage> message)
{
    if (fallback_ == message)
        return;
    fallback_ = std::move(message);
    Q_EMIT fallbackChanged();
}

// The number is raised before deliver starts, so a delivery matches writes_ until the next write.
// After two quick writes, the answer to number 1 finds writes_ at 2 and is dropped.
void SupportMailer::write(SupportKind kind)
{
    // The previous delivery, if still asking, runs on; its answer no longer counts.
    pending_.emplace(deliver(SupportMessage::make(kind, diagnostics_()), ++writes_));
}

// The message is taken by value so that it lives in the coroutine's frame across the wait; a
// reference to the caller's temporary would dangle.
QCoro::Task<> SupportMailer::deliver(SupportMessage message, quint64 write)
{
    const QPointer<SupportMailer> self(this);
    auto opening = ports_.openURL(mailtoURL(message.subject, message.body));
    const bool opened = co_await opening;
    // The mailer may have been destroyed during the wait, so self is tested before any member is
    // read through it.
    if (!self || write != self->writes_)
        co_return;
    self->setFallback(opened ? std::nullopt : std::optional<SupportMessage>(std::move(message)));
}

QString SupportMailer::percentEncoded(const QString& text)
{
    static const QByteArray unreserved = QByteArrayLiteral("-._~");
    // toPercentEncoding leaves ASCII letters and digits alone, which with "-._~" is exactly the
    // unreserved set; its hex digits are upper case.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(unreserved));
}

QUrl SupportMailer::mailtoURL(const QString& subject, const QString& body)
{
    // Encoding each part on its own keeps a "&" or "?" in the text from being read as URL syntax:
    // "a b&c" becomes "a%20b%26c".
    const QString composed = QStringLiteral("mailto:") + supportAddress + QStringLiteral("?subject=") +
                             percentEncoded(subject) + QStringLiteral("&body=") + percentEncoded(body);
    QUrl url(composed, QUrl::StrictMode);
    // If the full URL does not parse, the user still gets a mail to the right address, without
    // subject and body.
    if (!url.isValid())
        return QUrl(QStringLiteral("mailto:") + supportAddress);
    return url;
}

} // namespace sorvaline
