/*
 * Runs mergeManifest over a table of three-way merges and compares whole lists, so the order of
 * the result counts as well as its content. Each row gives the list an operation started from, the
 * list it wants, the list the file holds now and a separate set of removed ids. A record is an id
 * with a value, which is enough to show an entry as added, changed or gone.
 */
#include "actions/MergeManifest.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace sorvaline;

namespace {

struct Record {
    QUuid id;
    int value = 0;
    bool operator==(const Record&) const = default;
};

// Used when a comparison fails: nine characters keep the opening brace and the first eight hex
// digits, enough to tell a, b, c and d apart.
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Record& r)
{
    return out << r.id.toString().left(9).toStdString() << ":" << r.value;
}

const QUuid a = QUuid::fromString(QStringLiteral("{aaaaaaaa-0000-4000-8000-000000000000}"));
const QUuid b = QUuid::fromString(QStringLiteral("{bbbbbbbb-0000-4000-8000-000000000000}"));
const QUuid c = QUuid::fromString(QStringLiteral("{cccccccc-0000-4000-8000-000000000000}"));
const QUuid d = QUuid::fromString(QStringLiteral("{dddddddd-0000-4000-8000-000000000000}"));

using List = std::vector<Record>;

} // namespace

TEST(MergeManifest, FollowsTheOperationForWhatItChangedAndTheFileForTheRest)
{
    struct Case {
        const char* name;
        List base, desired, disk;
        // Needed where base and desired both lack an id the file has: without it, that entry would
        // look like one another process added, and would be kept.
        QSet<QUuid> removed;
        List expected;
    };
    const std::vector<Case> cases = {
        {"another process added an entry; this one adds too: both, file first",
         {}, {{a, 1}}, {{b, 1}}, {}, {{b, 1}, {a, 1}}},
        {"removed here though changed elsewhere: removed",
         {{a, 1}}, {}, {{a, 2}}, {}, {}},
        {"removed elsewhere, untouched here: stays removed",
         {{a, 1}, {b, 1}}, {{a, 1}, {b, 2}}, {{b, 1}}, {}, {{b, 2}}},
        {"changed here, removed elsewhere: appended",
         {{a, 1}, {b, 1}}, {{a, 2}, {b, 1}}, {{b, 1}}, {}, {{b, 1}, {a, 2}}},
        {"untouched here, changed elsewhere: the file's version",
         {{a, 1}}, {{a, 1}, {c, 1}}, {{a, 5}}, {}, {{a, 5}, {c, 1}}},
        {"changed here replaces the file's version in place",
         {{a, 1}, {b, 1}}, {{a, 1}, {b, 3}}, {{b, 1}, {d, 1}, {a, 1}}, {}, {{b, 3}, {d, 1}, {a, 1}}},
        {"an unsaved removal leaves the file although the base lacks it",
         {{b, 1}}, {{b, 1}, {c, 1}}, {{a, 1}, {b, 1}}, {a}, {{b, 1}, {c, 1}}},
        {"the same id twice in the file: each occurrence replaced",
         {{a, 1}}, {{a, 2}}, {{a, 1}, {b, 1}, {a, 1}}, {}, {{a, 2}, {b, 1}, {a, 2}}},
        {"the same id twice in the file: each occurrence dropped",
         {{a, 1}, {b, 1}}, {{b, 1}}, {{a, 1}, {b, 1}, {a, 7}}, {}, {{b, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mergeManifest(c.base, c.desired, c.disk, c.removed), c.expected) << c.name;
}
