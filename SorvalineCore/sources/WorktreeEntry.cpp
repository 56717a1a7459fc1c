#include "sources/WorktreeEntry.h"

#include <QStringList>

namespace sorvaline {

std::vector<WorktreeEntry> WorktreeEntry::parsePorcelain(const QString& output)
{
    static const QString worktreePrefix = QStringLiteral("worktree ");
    std::vector<WorktreeEntry> entries;
    bool open = false;
    for (const QString& record : output.split(QChar(u'\0'), Qt::KeepEmptyParts)) {
        if (record.isEmpty()) {
            open = false;
        } else if (record.startsWith(worktreePrefix)) {
            WorktreeEntry entry;
            entry.path = record.mid(worktreePrefix.size());
            entries.push_back(std::move(entry));
            open = true;
        } else if (open) {
            applyAttribute(record, entries.back());
        }
    }
    return entries;
}

void WorktreeEntry::applyAttribute(const QString& record, WorktreeEntry& entry)
{
    const qsizetype space = record.indexOf(u' ');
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
        const QString reference = record.mid(7);
        if (reference.startsWith(heads))
            entry.branch = reference.mid(heads.size());
        else
            entry.branch.reset();
    }
}

} // namespace sorvaline
