/*
 * Checks the line that sums up a selection, which takes one of two forms: a counted headline that
 * carries its bytes separately, or a finished sentence. The data rows pair a list of items with
 * the expected headline, and a single test function builds the real one and compares the two.
 */
#include "viewmodels/SelectionHeadline.h"

#include "TestItems.h"
#include "texts/Copy.h"

#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

constexpr std::int64_t GB = 1'000'000'000;

ScanItem unknownSize(const QString& id)
{
    // The headline takes this irreversible command item with 0 bytes as one of unknown size, not
    // as an item that frees nothing.
    ScanItem item = makeItem(id, 0, ActionKind::command({QStringLiteral("/usr/bin/docker"), QStringLiteral("rmi")}));
    item.irreversible = true;
    return item;
}

} // namespace

class SelectionHeadlineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saysWhatIsSelected_data()
    {
        QTest::addColumn<std::vector<ScanItem>>("selected");
        QTest::addColumn<SelectionHeadline>("headline");
        const ScanItem known = makeItem("known", 2 * GB);
        QTest::newRow("nothing") << std::vector<ScanItem>{} << SelectionHeadline::sentence(QStringLiteral("Nothing selected"));
        // 2 GB and 1 GB are both known, so the exact sum of 3 GB travels as a number beside the
        // text.
        QTest::newRow("known sizes") << std::vector<ScanItem>{known, recommended("r", GB)}
                                     << SelectionHeadline::counted(QStringLiteral("Selected: 2 items"), 3 * GB);
        QTest::newRow("every size unknown") << std::vector<ScanItem>{unknownSize("x"), unknownSize("y")}
                                            << SelectionHeadline::sentence(QStringLiteral("Selected: 2 items, size unknown"));
        // The unknown item adds nothing to the sum, so the known 2 GB is only a lower bound.
        QTest::newRow("some sizes unknown")
            << std::vector<ScanItem>{unknownSize("x"), known}
            << SelectionHeadline::sentence(QStringLiteral("Selected: 2 items, at least ") + Copy::formatBytes(2 * GB));
        // One item is named in the singular.
        QTest::newRow("one known") << std::vector<ScanItem>{known}
                                   << SelectionHeadline::counted(QStringLiteral("Selected: 1 item"), 2 * GB);
        QTest::newRow("one unknown") << std::vector<ScanItem>{unknownSize("x")}
                                     << SelectionHeadline::sentence(QStringLiteral("Selected: 1 item, size unknown"));
        // An alternative group counts once, by its largest member.
        QTest::newRow("alternatives") << std::vector<ScanItem>{makeItem("a", GB, ActionKind::quarantine(), "g"),
                                                               makeItem("b", 3 * GB, ActionKind::archive(), "g")}
                                      << SelectionHeadline::counted(QStringLiteral("Selected: 2 items"), 3 * GB);
    }
    void saysWhatIsSelected()
    {
        QFETCH(std::vector<ScanItem>, selected);
        QFETCH(SelectionHeadline, headline);
        const SelectionHeadline said = SelectionHeadline::forItems(selected);
        // Compared field by field, so a failure shows which part differs.
        QCOMPARE(said.kind, headline.kind);
        QCOMPARE(said.text, headline.text);
        QCOMPARE(said.bytes, headline.bytes);
    }
};

QTEST_GUILESS_MAIN(SelectionHeadlineTest)
#include "SelectionHeadlineTest.moc"
