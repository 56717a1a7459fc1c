#include "actions/DockerImageRemoval.h"

#include "texts/CopyActions.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

QStringView withoutDigestAlgorithm(QStringView id)
{
    return id.startsWith(u"sha256:") ? id.mid(7) : id;
}

// A "Deleted:" line names the image when it gives its id, whole or as the short id the scan printed.
bool namesImage(QStringView deleted, QStringView imageID)
{
    const QStringView listed = withoutDigestAlgorithm(imageID);
    return listed.size() >= 12 && withoutDigestAlgorithm(deleted).startsWith(listed);
}

QString withoutErrorPrefix(const QString& line)
{
    for (const QString& prefix : {u"Error response from daemon: "_s, u"Error: "_s})
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return line;
}

// The engine quotes the reference as it was given, or ends its "No such image" with it.
QString targetNamed(const QString& words, const QStringList& targets)
{
    for (const QString& target : targets)
        if (words.contains(u'"' + target + u'"') || words.endsWith(u": "_s + target))
            return target;
    return {};
}

QString reasonOf(const QString& words)
{
    if (words.contains(u"is using its referenced image"))
        return Copy::dockerContainerUsesIt();
    if (words.contains(u"No such image", Qt::CaseInsensitive))
        return Copy::dockerHadNoSuchTag();
    return words;
}

} // namespace

DockerImageRemoval DockerImageRemoval::read(const ShellResult& result, const QString& imageID,
                                            const QStringList& targets)
{
    DockerImageRemoval removal;
    removal.status = result.status;
    for (const QString& raw : result.stdout_.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u"Untagged: "))
            removal.untagged.append(line.mid(10).trimmed());
        else if (line.startsWith(u"Deleted: ") && namesImage(QStringView(line).mid(9).trimmed(), imageID))
            removal.imageDeleted = true;
    }
    for (const QString& raw : result.stderr_.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QString words = withoutErrorPrefix(line);
        removal.refusals.push_back({targetNamed(words, targets), words});
    }
    return removal;
}

QString DockerImageRemoval::keptSentence() const
{
    QStringList sentences;
    if (untagged.size() == 1)
        sentences.append(Copy::dockerRemovedTag(untagged.front()));
    else if (untagged.size() > 1)
        sentences.append(Copy::dockerRemovedTags(untagged.join(u", "_s)));
    for (const Refusal& refusal : refusals)
        sentences.append(refusal.tag.isEmpty() ? Copy::dockerDidNotRemove(refusal.words)
                                               : Copy::dockerKeptTag(refusal.tag, reasonOf(refusal.words)));
    if (refusals.empty()) {
        // Docker said nothing against the removal and yet the image stayed: a tag the command did not
        // name still holds it.
        sentences.append(status != 0 && untagged.isEmpty() ? Copy::commandExitCode(status)
                                                           : Copy::dockerImageStaysUnderAnotherTag());
    }
    return sentences.join(u' ');
}

QString DockerImageRemoval::unansweredSentence(const ShellResult& result)
{
    return read(result, {}, {}).keptSentence();
}

} // namespace sorvaline
