/*
 * Splits git's NUL-separated output into records and builds one entry from each "worktree" record,
 * which the attribute records after it then fill in. An empty record closes the entry.
 */
#include "sources/WorktreeEntry.h"

#include <QList>

namespace sorvaline {

std::vector<WorktreeEntry> WorktreeEntry::parsePorcelain(const QByteArray& output)
{
    static const QByteArray worktreePrefix = QByteArrayLiteral("worktree ");
    std::vector<WorktreeEntry> entries;
    bool open = false;
    for (const QByteArray& record : output.split('\0')) {
        if (record.isEmpty()) {
            open = false;
        } else if (record.startsWith(worktreePrefix)) {
            WorktreeEntry entry;
            entry.path = record.mid(worktreePrefix.size()).toStdString();
            entries.push_back(std::move(entry));
            open = true;
        } else if (open) {
            // Attributes outside an open entry are ignored, so back() is never called on an empty
            // vector.
            applyAttribute(QString::fromUtf8(record), entries.back());
        }
    }
    return entries;
}

void WorktreeEntry::applyAttribute(const QString& record, WorktreeEntry& entry)
{
    const qsizetype space = record.indexOf(u' ');
    // A record may carry text after its keyword: "locked on a disk" still sets isLocked, and the
    // reason is dropped.
    const QString keyword = space < 0 ? record : record.left(space);
    if (keyword == u"bare") {
        entry.isBare = true;
    } else if (keyword == u"detached") {
        entry.isDetached = true;
    } else if (keyword == u"locked") {
        entry.isLocked = true;
    } else if (keyword == u"prunable") {
        entry.isPrunable = true;
    } else if (keyword == u"branch") {
        static const QString heads = QStringLiteral("refs/heads/");
        // Seven characters are "branch " with its space, so "branch refs/heads/main" gives "main";
        // a reference outside refs/heads/ leaves no branch.
        const QString reference = record.mid(7);
        if (reference.startsWith(heads))
            entry.branch = reference.mid(heads.size());
        else
            entry.branch.reset();
    }
}

} // namespace sorvaline
