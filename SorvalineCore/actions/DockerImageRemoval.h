#pragma once
// What Docker did with an image removal, read from its own output rather than its exit status: the
// tags it removed, whether the image itself went, and each refusal in Docker's words.
#include "system/ShellRunning.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace sorvaline {

struct DockerImageRemoval {
    struct Refusal {
        QString tag;   // the command's argument it names; empty when it names none
        QString words; // Docker's message without its "Error…:" prefix
        bool operator==(const Refusal&) const = default;
    };

    QStringList untagged;
    bool imageDeleted = false;
    std::vector<Refusal> refusals;
    qint32 status = 0;

    // `imageID`: the id the scan listed, with or without "sha256:"; `targets`: what followed "rm".
    static DockerImageRemoval read(const ShellResult& result, const QString& imageID, const QStringList& targets);

    // What went and what stayed, and why, for an image that is still there.
    QString keptSentence() const;
    // Why nothing was removed when the client refused before Docker looked (an engine not running), in
    // the words a removal refused that way gives.
    static QString unansweredSentence(const ShellResult& result);

    bool operator==(const DockerImageRemoval&) const = default;
};

} // namespace sorvaline
