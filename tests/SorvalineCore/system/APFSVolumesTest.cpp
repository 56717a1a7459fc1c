/*
 * Checks how the property list printed by diskutil becomes the volumes of one APFS container, and
 * how those volumes become the space used by macOS. APFSVolumes::list asks for the mounted device,
 * runs diskutil and has its output parsed; parse picks the container and reads its volumes.
 * MacOSPart::measure then adds up sizes by role, or uses file system statistics when there is no
 * list. Throughout, no list (nullopt) and an empty list are different answers. Small builders
 * write the XML for cases the recorded fixtures do not cover.
 */
#include "system/APFSVolumes.h"
#include "system/MacOSPart.h"

#include "FakeShell.h"

#include <QFile>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace sorvaline;
using sorvaline::test::FakeShell;

namespace {

constexpr std::int64_t GB = 1000LL * 1000 * 1000;
constexpr std::int64_t MB = 1000LL * 1000;

// A file that cannot be opened is reported under its name but does not stop the test, which then
// goes on with empty bytes.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(SORVALINE_FIXTURES_DIR "/system/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A volume dictionary; an empty text leaves the key out.
QString volume(const QString& device, const QStringList& roles, const QString& capacity, const QString& name = "V")
{
    // The texts go into the XML without escaping, so callers must not pass markup characters in
    // names or roles.
    QString out = QStringLiteral("<dict>");
    if (!device.isEmpty())
        out += QStringLiteral("<key>DeviceIdentifier</key><string>%1</string>").arg(device);
    if (!name.isEmpty())
        out += QStringLiteral("<key>Name</key><string>%1</string>").arg(name);
    if (!roles.isEmpty()) {
        out += QStringLiteral("<key>Roles</key><array>");
        for (const auto& role : roles)
            out += QStringLiteral("<string>%1</string>").arg(role);
        out += QStringLiteral("</array>");
    }
    // The capacity is a whole XML element and not a number, so a test can also pass one of the
    // wrong type, such as a string.
    if (!capacity.isEmpty())
        out += QStringLiteral("<key>CapacityInUse</key>") + capacity;
    return out + QStringLiteral("</dict>");
}

// The Volumes key is written even when there are no volumes, which gives an empty array and not a
// missing one.
QString container(const QString& reference, const QStringList& volumes)
{
    QString out = QStringLiteral("<dict>");
    if (!reference.isEmpty())
        out += QStringLiteral("<key>ContainerReference</key><string>%1</string>").arg(reference);
    return out + QStringLiteral("<key>Volumes</key><array>") + volumes.join(QString()) + QStringLiteral("</array></dict>");
}

QByteArray document(const QStringList& containers)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Containers</key><array>")
            + containers.join(QString()) + QStringLiteral("</array></dict></plist>"))
        .toUtf8();
}

QString integer(std::int64_t value) { return QStringLiteral("<integer>%1</integer>").arg(value); }

// No list and an empty list both come out as no names. A test that has to tell them apart checks
// the optional first.
QStringList names(const std::optional<std::vector<APFSVolume>>& volumes)
{
    QStringList out;
    // value_or returns a copy, which the loop keeps alive until it ends.
    for (const auto& v : volumes.value_or(std::vector<APFSVolume>{}))
        out << v.name;
    return out;
}

} // namespace

TEST(APFSVolumes, ParsesTheRecordedListOfTheDataVolumesContainer)
{
    const auto volumes = APFSVolumes::parse(fixture("diskutil-apfs-list.plist"), QStringLiteral("disk3s5"));
    ASSERT_TRUE(volumes);
    const std::vector<APFSVolume> expected = {
        {"Macintosh HD", {"System"}, 9 * GB},   {"Preboot", {"Preboot"}, 6 * GB},
        {"Recovery", {"Recovery"}, 1 * GB},     {"VM", {"VM"}, 3 * GB},
        {"Macintosh HD - Data", {"Data"}, 400 * GB}, {"Update", {"Update"}, 2 * MB},
    };
    EXPECT_EQ(*volumes, expected);

    const auto part = MacOSPart::measure(volumes, {}, PlatformLayout::forMacOS("/Users/u"));
    // System 9 GB, Preboot 6 GB, Recovery 1 GB and Update 2 MB make the first figure. VM is
    // counted apart as 3 GB, and the 400 GB of Data belong to neither. The flag says that the
    // figures come from a volume list, for which the empty statistics callback is not needed.
    EXPECT_EQ(part, (MacOSPart{16 * GB + 2 * MB, 3 * GB, true}));
}

TEST(APFSVolumes, MalformedOrMisshapenDocumentsGiveNoList)
{
    EXPECT_EQ(APFSVolumes::parse(fixture("diskutil-apfs-list-truncated.plist"), QStringLiteral("disk3s5")), std::nullopt);
    // Each case gets a step further than the one before: no bytes, no property list, a root that
    // is no dictionary, Containers that is no array, and a container that is no dictionary.
    const QByteArray cases[] = {
        "",
        "this is not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Containers</key><string>x</string></dict></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Containers</key><array><string>x</string></array></dict></plist>",
    };
    for (const auto& bytes : cases)
        EXPECT_EQ(APFSVolumes::parse(bytes, QStringLiteral("disk3s5")), std::nullopt) << bytes.constData();
}

TEST(APFSVolumes, OnlyTheXmlFormDiskutilWritesIsRead)
{
    // The recorded list itself, in the binary form the library would also accept.
    plist_t parsed = nullptr;
    const QByteArray xml = fixture("diskutil-apfs-list.plist");
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &parsed);
    ASSERT_NE(parsed, nullptr);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(parsed, &binary, &length);
    // The binary form has its own buffer, so the tree can go now. Releasing it before the next
    // check means a failure there does not leak it.
    plist_free(parsed);
    ASSERT_NE(binary, nullptr);
    // The byte array copies the buffer, so the buffer can be released before parsing.
    const QByteArray binaryList(binary, qsizetype(length));
    std::free(binary);
    EXPECT_EQ(APFSVolumes::parse(binaryList, QStringLiteral("disk3s5")), std::nullopt);

    // A binary list whose arrays each hold the next one twice: 200 bytes naming 2^40 values.
    QByteArray bomb("bplist00");
    constexpr int levels = 40;
    std::vector<int> offsets;
    for (int i = 0; i < levels; ++i) {
        // The position is noted before the object is written, as the offset table needs the start
        // of each. Objects take three bytes after the eight-byte header, so they start at 8, 11,
        // 14 and so on.
        offsets.push_back(int(bomb.size()));
        // The marker 0xA2 is an array of two elements, and both references name the next object.
        // Each level thus doubles the number of paths to the last one.
        bomb.append(char(0xA2)).append(char(i + 1)).append(char(i + 1));
    }
    offsets.push_back(int(bomb.size()));
    // The innermost object is an empty array. It starts at 8 + 40 * 3 = 128, so the offsets and
    // the object numbers up to 40 all fit in one byte.
    bomb.append(char(0xA0));
    const int offsetTable = int(bomb.size());
    for (const int offset : offsets)
        bomb.append(char(offset));
    // Writes the highest byte first, as the format asks: the table position 129 becomes seven zero
    // bytes and then 0x81.
    const auto bigEndian64 = [&](std::uint64_t value) {
        for (int shift = 56; shift >= 0; shift -= 8)
            bomb.append(char((value >> shift) & 0xFF));
    };
    // The 32-byte trailer starts here: six unused bytes, then one byte each for the width of an
    // offset and of a reference. The object count of 41, the root object 0 and the position of the
    // offset table follow, and this order is fixed.
    bomb.append(QByteArray(6, '\0')).append(char(1)).append(char(1));
    bigEndian64(levels + 1);
    bigEndian64(0);
    bigEndian64(std::uint64_t(offsetTable));
    EXPECT_EQ(APFSVolumes::parse(bomb, QStringLiteral("disk3s5")), std::nullopt);

    // What diskutil never writes: comments, character data, an internal subset, a second root.
    const QByteArray unusual[] = {
        "<?xml version=\"1.0\"?><!-- note --><plist version=\"1.0\"><dict/></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key><![CDATA[Containers]]></key><array/></dict></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"<array>\">]><plist version=\"1.0\"><dict/></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist><plist><dict/></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1>0\"><dict/></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></array></plist>",
    };
    // The last two cases are a closing bracket inside an attribute value and an end tag that does
    // not match its start tag.
    for (const auto& bytes : unusual)
        EXPECT_EQ(APFSVolumes::parse(bytes, QStringLiteral("disk3s5")), std::nullopt) << bytes.constData();
}

TEST(APFSVolumes, DeepNestingAndOversizedInputGiveNoListWithoutParsing)
{
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    // Each level adds 15 bytes. The 200,000 levels below come to about 3 MB, well under the size
    // cap, so the length of the input is not what rules them out.
    const auto nested = [&](int levels) {
        return header + QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels)
            + QByteArray("</plist>");
    };
    // Deep enough to overflow the stack when the library releases the parsed value.
    EXPECT_EQ(APFSVolumes::parse(nested(200'000), QStringLiteral("disk3s5")), std::nullopt);
    EXPECT_EQ(APFSVolumes::parse(nested(64), QStringLiteral("disk3s5")), std::nullopt);

    // The recorded list still reads with any amount of room to spare below the cap, and not above it.
    const QByteArray recorded = fixture("diskutil-apfs-list.plist");
    const qsizetype cap = 16 * 1024 * 1024;
    // Newlines after the end of the document are plain white space, so the padding changes the
    // length to exactly 16,777,216 bytes and nothing else.
    const QByteArray atCap = recorded + QByteArray(cap - recorded.size(), '\n');
    EXPECT_TRUE(APFSVolumes::parse(atCap, QStringLiteral("disk3s5")));
    // The cap is inclusive, and a single byte more is refused although the list in it is
    // unchanged.
    EXPECT_EQ(APFSVolumes::parse(atCap + '\n', QStringLiteral("disk3s5")), std::nullopt);
}

TEST(APFSVolumes, ChoosesTheContainerOfTheDevice)
{
    // The references and device names disagree on purpose: disk3s5 sits in the container called
    // disk5, so a match by volume and a match by reference give different names.
    const QByteArray doc = document({
        container("disk3", {volume("disk3s9", {"Data"}, integer(1), "ByReference")}),
        container("disk5", {volume("disk3s5", {"Data"}, integer(2), "ByDevice")}),
        container("disk7", {volume("disk7s1", {"System"}, integer(3), "Sys"), volume("disk7s2", {}, integer(4), "Dat")}),
    });
    // A volume's identifier wins over an earlier container's reference.
    EXPECT_EQ(names(APFSVolumes::parse(doc, QStringLiteral("disk3s5"))), QStringList{"ByDevice"});
    // No volume carries disk3s1: the container whose reference is disk3.
    EXPECT_EQ(names(APFSVolumes::parse(doc, QStringLiteral("disk3s1"))), QStringList{"ByReference"});
    // No volume is called disk9s1 and no container disk9. There is no falling back to some other
    // container when a device was given.
    EXPECT_EQ(APFSVolumes::parse(doc, QStringLiteral("disk9s1")), std::nullopt);
    // This name has no container part to compare, so only an exact volume match could have helped.
    EXPECT_EQ(APFSVolumes::parse(doc, QStringLiteral("nodisk")), std::nullopt);
    EXPECT_EQ(APFSVolumes::parse(document({}), QStringLiteral("disk3s5")), std::nullopt);
}

TEST(APFSVolumes, WithoutADeviceTheFirstContainerWithSystemAndDataRoles)
{
    // The first container has a System volume but no Data volume. Both roles have to occur in the
    // same container, though not on the same volume.
    const QByteArray doc = document({
        container("disk1", {volume("disk1s1", {"System"}, integer(1), "OnlySystem")}),
        container("disk3", {volume("disk3s1", {"System"}, integer(1), "S"), volume("disk3s5", {"Data"}, integer(2), "D")}),
    });
    EXPECT_EQ(names(APFSVolumes::parse(doc, std::nullopt)), (QStringList{"S", "D"}));
    // When no container has both roles there is no list, and the nearest match is not used
    // instead.
    const QByteArray onlySystem = document({container("disk1", {volume("disk1s1", {"System"}, integer(1))})});
    EXPECT_EQ(APFSVolumes::parse(onlySystem, std::nullopt), std::nullopt);
}

TEST(APFSVolumes, VolumesWithoutAUsableCapacity)
{
    struct Case {
        const char* name;
        QString volumeXml;
        std::optional<QStringList> expected; // names of the listed volumes; none = no list
    };
    // This sound volume is in each document, so a result shows whether just the other volume was
    // dropped or the whole list.
    const QString data = volume("disk3s5", {"Data"}, integer(5), "Data");
    // A System or VM volume without a usable size voids the list, because measure adds those roles
    // up and the total would be too low. Others are merely left out. The Mixed case shows the role
    // rule: had its "VM" counted, there would be no list, but one value that is not a string
    // discards all its roles.
    const Case cases[] = {
        {"VM without a capacity: no list", volume("disk3s4", {"VM"}, {}, "VM"), std::nullopt},
        {"System with a negative capacity: no list", volume("disk3s1", {"System"}, integer(-1), "Sys"), std::nullopt},
        {"Data with -1: left out", volume("disk3s6", {"Data"}, integer(-1), "Neg"), QStringList{"Data"}},
        {"a capacity written as a string counts as missing",
         volume("disk3s6", {"Data"}, QStringLiteral("<string>12</string>"), "Str"), QStringList{"Data"}},
        {"no roles, usable capacity: listed", volume("disk3s7", {}, integer(7), "Plain"), QStringList{"Data", "Plain"}},
        {"no name: empty name", volume("disk3s8", {"Data"}, integer(8), {}), QStringList{"Data", ""}},
        {"roles that are not all strings: no roles",
         QStringLiteral("<dict><key>Name</key><string>Mixed</string><key>Roles</key><array><string>VM</string>"
                        "<integer>1</integer></array></dict>"),
         QStringList{"Data"}},
    };
    for (const auto& c : cases) {
        const auto volumes = APFSVolumes::parse(document({container("disk3", {data, c.volumeXml})}), QStringLiteral("disk3s5"));
        // Checked apart from the names, because names() would show a missing list as an empty one.
        if (!c.expected) {
            EXPECT_EQ(volumes, std::nullopt) << c.name;
        } else {
            ASSERT_TRUE(volumes) << c.name;
            EXPECT_EQ(names(volumes), *c.expected) << c.name;
        }
    }
}

TEST(APFSVolumes, AnEmptyVolumeArrayIsAnEmptyList)
{
    // No volume carries the device, so the container is found by its reference disk3. Having no
    // volumes is a valid answer and not a failed read.
    const auto volumes = APFSVolumes::parse(document({container("disk3", {})}), QStringLiteral("disk3s5"));
    ASSERT_TRUE(volumes);
    EXPECT_TRUE(volumes->empty());
}

TEST(APFSVolumes, DeviceNames)
{
    // A mounted system snapshot has a second "s" and number behind the volume's own. Only that
    // last part is cut, which gives the name of the volume.
    EXPECT_EQ(APFSVolumes::deviceWithoutSnapshot("disk3s1s1"), "disk3s1");
    EXPECT_EQ(APFSVolumes::deviceWithoutSnapshot("disk3s5"), "disk3s5");
    // The whole name has to fit the pattern. With a letter at the end it does not, and it comes
    // back unchanged.
    EXPECT_EQ(APFSVolumes::deviceWithoutSnapshot("disk3s1s1x"), "disk3s1s1x");
    EXPECT_EQ(APFSVolumes::containerReference("disk3s5"), "disk3");
    EXPECT_EQ(APFSVolumes::containerReference("disk12s2"), "disk12");
    // This is what the automounter reports as a mount source. It names no disk, so there is no
    // container.
    EXPECT_EQ(APFSVolumes::containerReference("map auto_home"), std::nullopt);
}

TEST(APFSVolumes, ListRunsDiskutilAndAsksForTheDataVolumeFirst)
{
    const QByteArray recorded = fixture("diskutil-apfs-list.plist");
    struct Case {
        const char* name;
        // What the mount lookup answers for the data volume and for every other path. An empty
        // value means that no device is known.
        std::optional<std::string> data, root;
        std::optional<QStringList> expected;
    };
    const QString list[] = {"Macintosh HD", "Preboot", "Recovery", "VM", "Macintosh HD - Data", "Update"};
    const QStringList all(std::begin(list), std::end(list));
    // In the second case only the root is known, as disk3s1s1. Without its snapshot part that is
    // disk3s1, which leads to the container disk3. In the third, the container is chosen by its
    // roles.
    const Case cases[] = {
        {"data volume device", "disk3s5", "disk1s1", all},
        {"sealed system snapshot of the root", std::nullopt, "disk3s1s1", all},
        {"no device at all: System and Data container", std::nullopt, std::nullopt, all},
    };
    for (const auto& c : cases) {
        FakeShell shell;
        shell.on("/usr/sbin/diskutil", {"apfs", "list", "-plist"}, FakeShell::result(QString::fromUtf8(recorded)));
        // Records the paths in the order they are asked for, since the data volume has to come
        // before the root.
        std::vector<std::filesystem::path> asked;
        const auto mountSource = [&](const std::filesystem::path& path) -> std::optional<std::string> {
            asked.push_back(path);
            return path == "/System/Volumes/Data" ? c.data : c.root;
        };
        EXPECT_EQ(names(APFSVolumes::list(shell, mountSource)), *c.expected) << c.name;
        ASSERT_EQ(shell.calls().size(), 1u);
        // One run of diskutil has to do, whichever way the container is found, and it is given 30
        // seconds.
        EXPECT_EQ(shell.calls()[0].limitSeconds, 30.0);
        EXPECT_EQ(asked.front(), "/System/Volumes/Data") << c.name;
    }
}

TEST(APFSVolumes, ListGivesNoListWhenDiskutilFails)
{
    const QString recorded = QString::fromUtf8(fixture("diskutil-apfs-list.plist"));
    const auto device = [](const std::filesystem::path&) { return std::optional<std::string>("disk3s5"); };

    FakeShell failing;
    // The output is the complete recorded list, so it is the exit status of 1 alone that makes the
    // answer unusable.
    failing.on("/usr/sbin/diskutil", {"apfs", "list", "-plist"}, FakeShell::result(recorded, {}, 1));
    EXPECT_EQ(APFSVolumes::list(failing, device), std::nullopt);

    FakeShell timedOut;
    // The fallback answers a command that has no answer of its own, so here diskutil itself runs
    // out of time.
    timedOut.setFallback(std::unexpected(ShellError::timedOut("/usr/sbin/diskutil")));
    EXPECT_EQ(APFSVolumes::list(timedOut, device), std::nullopt);

    FakeShell garbage;
    // The command succeeds here but prints a message in place of a property list, and parsing
    // turns that into no list.
    garbage.on("/usr/sbin/diskutil", {"apfs", "list", "-plist"}, FakeShell::result("Error: -69808\n"));
    EXPECT_EQ(APFSVolumes::list(garbage, device), std::nullopt);
}

TEST(MacOSPart, VolumeListAndStatisticsFallback)
{
    const auto layout = PlatformLayout::forMacOS("/Users/u");
    // The volume with both roles counts once, as VM: the result is 9 GB and 1 GB, not 10 GB and 1
    // GB.
    const std::vector<APFSVolume> volumes = {{"Sys", {"System"}, 9 * GB}, {"Both", {"VM", "System"}, 1 * GB},
                                             {"Data", {"Data"}, 400 * GB}};
    EXPECT_EQ(MacOSPart::measure(volumes, {}, layout), (MacOSPart{9 * GB, 1 * GB, true}));
    // An empty list is still a list: the sums are zero and the flag stays true, with no turn to
    // the statistics.
    EXPECT_EQ(MacOSPart::measure(std::vector<APFSVolume>{}, {}, layout), (MacOSPart{0, 0, true}));

    std::vector<std::filesystem::path> asked;
    const auto statfsUsed = [&](const std::filesystem::path& path) -> std::optional<std::int64_t> {
        asked.push_back(path);
        // A volume whose statistics cannot be read adds nothing and does not spoil the other
        // figures.
        if (path == "/System/Volumes/Update")
            return std::nullopt;
        return path == "/System/Volumes/VM" ? 7 : 100;
    };
    // The root and Preboot give 100 each and Update gives nothing, which makes 200; VM stays apart
    // with 7. The flag is false because no volume list was used.
    EXPECT_EQ(MacOSPart::measure(std::nullopt, statfsUsed, layout), (MacOSPart{200, 7, false}));
    // Each volume is asked once, in this order. The data volume is not among them, as its contents
    // are not part of macOS here.
    EXPECT_EQ(asked, (std::vector<std::filesystem::path>{"/", "/System/Volumes/Preboot", "/System/Volumes/Update",
                                                         "/System/Volumes/VM"}));
}
