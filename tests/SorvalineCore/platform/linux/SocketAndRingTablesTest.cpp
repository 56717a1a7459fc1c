// The kernel's tables of sockets, of io_uring registered files and of swap files, and a process's stat line,
// read as it writes them.
#include "platform/linux/DetachedNames.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/RingFiles.h"
#include "platform/linux/RingVerdict.h"
#include "platform/linux/SocketDiagnostics.h"
#include "platform/linux/SwapFiles.h"
#include "platform/linux/UnixSockets.h"
#include "platform/linux/UnixTextTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>

using namespace sorvaline;
using namespace sorvaline::inuse;

namespace {

// Fdinfo in the kernel's own shapes: 6.1 and 6.16 with their heads, a ring idle and one whose lock was
// held elsewhere while the kernel wrote it.
const std::string head61 = "pos:\t0\nflags:\t02000002\nmnt_id:\t15\nino:\t47544\nSqMask:\t0x3\nSqHead:\t0\nSqTail:\t0\n"
                           "CachedSqHead:\t0\nCqMask:\t0x7\nCqHead:\t0\nCqTail:\t0\nCachedCqTail:\t0\nSQEs:\t0\nCQEs:\t0\n"
                           "SqThread:\t-1\nSqThreadCpu:\t-1\n";
// Goes after the file table in the 6.1 samples. Its first line is neither indented nor numbered
// like a slot, so it marks where the slots end; the rows that cut the table short depend on what
// stands just before it.
const std::string tail61 = "UserBufs:\t0\nPollList:\nCqOverflowList:\n";
// Differs from the 6.1 head by the two time lines at its end. A sample is put together as head,
// then "UserFiles:" with the size, then the slot lines, then the tail, so what is under test sits
// between fixed text.
const std::string head616 = "pos:\t0\nflags:\t02000002\nmnt_id:\t17\nino:\t83638\nSqMask:\t0x3\nSqHead:\t0\nSqTail:\t0\n"
                            "CachedSqHead:\t0\nCqMask:\t0x7\nCqHead:\t0\nCqTail:\t0\nCachedCqTail:\t0\nSQEs:\t0\nCQEs:\t0\n"
                            "SqThread:\t-1\nSqThreadCpu:\t-1\nSqTotalTime:\t0\nSqWorkTime:\t0\n";
// Ends in a NAPI line that the 6.1 tail lacks. One row below writes that line with "UserFiles:" as
// its value, to show that the key counts at the start of a line and not in the middle of one.
const std::string tail616 = "UserBufs:\t0\nPollList:\nCqOverflowList:\nNAPI:\tdisabled\n";

} // namespace

// A command name is the program's to choose (prctl, or the name of the file it runs): blanks and
// parentheses of its own, up to its last ")", are its name; the fields after it keep their numbers.
TEST(ProcessStat, TheNameEndsAtTheLastParenthesisAndTheFieldsKeepTheirNumbers)
{
    // The fields after the name as the kernel writes them up to the start time, with flags and start time
    // given.
    const auto after = [](const char* flags, const char* start) {
        // Counted from the pid as field 1 and the name as field 2, the state "S" is field 3, so
        // the six values up to -1 fill fields 3 to 8 and the flags land on 9. Twelve more values
        // fill 10 to 21, which puts the start time on 22. Adding or dropping a value here shifts
        // what the test asks for.
        return std::string(" S 1 77 77 0 -1 ") + flags + " 120 0 0 0 1 2 0 0 20 0 1 0 " + start + " 8192 400 18446744073709551615\n";
    };
    // An unset command means that the line is refused as a whole. A set command with an unset
    // number means that the line was split but that one field is absent or is no number.
    struct Row {
        const char* what;
        std::string line;
        std::optional<std::string> command;
        std::optional<unsigned long> flags;        // field 9
        std::optional<std::uint64_t> started;      // field 22
    };
    // In the row with a name like a stat line, stopping at the first ")" would give the name "a"
    // and take "S 1 2 3" as fields; the last ")" gives "a) S 1 2 3 (b" and leaves field 9 at
    // 4194560. The line cut short ends at field 10, so the flags are read and field 22 is not.
    // "12z" begins with digits, and must still give no number rather than 12.
    const Row rows[] = {
        {"a plain name", "4242 (bash)" + after("4194560", "123456"), "bash", 4194560, 123456},
        {"a name with blanks", "4242 (Web Content)" + after("4194560", "99"), "Web Content", 4194560, 99},
        {"a name with a parenthesis and blanks after it", "4242 (a) S 1 2 3 (b)" + after("4194560", "7"),
         "a) S 1 2 3 (b", 4194560, 7},
        {"a name in parentheses", "4242 ((sd-pam))" + after("1077936448", "5"), "(sd-pam)", 1077936448, 5},
        {"an empty name", "4242 ()" + after("2129984", "0"), "", 2129984, 0},
        {"a kernel thread", "2 (kthreadd)" + after("2129984", "0"), "kthreadd", 2129984, 0},
        {"cut short before the start time", "4242 (bash) S 1 77 77 0 -1 4194560 120", "bash", 4194560, std::nullopt},
        {"a field that is no number", "4242 (bash)" + after("x1", "12z"), "bash", std::nullopt, std::nullopt},
        {"no closing parenthesis", "4242 (bash S 1 77", std::nullopt, std::nullopt, std::nullopt},
        {"nothing", "", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        const auto stat = proc::parseStat(row.line);
        // A refused line is folded into an unset value here and in the next two checks, so a row
        // that expects nothing can be compared in the same way as the others, without reading
        // through an empty result.
        EXPECT_EQ(stat ? std::optional(stat->command) : std::nullopt, row.command) << row.what;
        EXPECT_EQ(stat ? stat->number<unsigned long>(9) : std::nullopt, row.flags) << row.what;
        EXPECT_EQ(stat ? stat->number<std::uint64_t>(22) : std::nullopt, row.started) << row.what;
    }
}

// The size and the names are kept apart because their disagreement carries meaning: fewer names
// than the size may mean empty slots left out, a table skipped, or a name that broke the table up.
// The parser reports what stands there, and the ring's verdict, tested further down, draws the
// conclusion.
TEST(RingFiles, EverySlotIsReadWithTheKernelsEscapesDecoded)
{
    using Names = std::vector<std::string>;
    struct Row {
        const char* what;
        std::string fdinfo;
        // Unset means that no table was found at all, which differs from a table of size 0 and
        // from a size with no slot line under it.
        std::optional<RingSlots> slots;
    };
    // Escapes are a backslash and three octal digits: \040 becomes a blank, \134 a backslash and
    // \012 a line feed. The 6.1 name "a b\c" holds no such sequence and stays as it is. In the
    // idle 6.16 sample slot 3 is left out, so the size is 5 with four names. The last three rows
    // expect false as the third value: a line that is neither a slot nor the start of the next
    // part follows a slot, so the names read may not be all there were.
    const Row rows[] = {
        {"slots below and past 9999, which fill the field", head616 + "UserFiles:\t10002\n    3: /p/a\n10001: /p/b\n" + tail616,
         RingSlots{10002, Names{"/p/a", "/p/b"}}},
        {"a space, backslash and line feed in a name", head616 + "UserFiles:\t1\n    0: /p/a\\040b/c\\134d\\012e\n" + tail616,
         RingSlots{1, Names{"/p/a b/c\\d\ne"}}},
        {"a name holding a colon and a blank", head616 + "UserFiles:\t1\n    0: /p/x: y\n" + tail616, RingSlots{1, Names{"/p/x: y"}}},
        {"a ring with no files", head616 + "UserFiles:\t0\n" + tail616, RingSlots{0, Names{}}},
        {"the table last, without a final line feed", head616 + "UserFiles:\t1\n    0: /p/a", RingSlots{1, Names{"/p/a"}}},
        {"6.16, idle: a pipe, a socket, an anonymous file, an empty slot left out, a file",
         head616 + "UserFiles:\t5\n    0: pipe:[83639]\n    1: socket:[83640]\n    2: anon_inode:[eventfd]\n    4: /tmp/r.c\n"
             + tail616,
         RingSlots{5, Names{"pipe:[83639]", "socket:[83640]", "anon_inode:[eventfd]", "/tmp/r.c"}}},
        {"6.16, busy: the kernel printed nothing of the ring", "pos:\t0\nflags:\t02000002\nmnt_id:\t17\nino:\t86570\n",
         std::nullopt},
        {"a busy ring whose other fields name the key", head616 + "NAPI:\tUserFiles:\n", std::nullopt},
        {"6.1, idle: last names, as they are, an empty slot, a pipe's empty name, a socket's protocol",
         head61 + "UserFiles:\t5\n    0: f.txt\n    1: <none>\n    2: \n    3: UNIX-STREAM\n    4: a b\\c\n" + tail61,
         RingSlots{5, Names{"f.txt", "<none>", "", "UNIX-STREAM", "a b\\c"}}},
        {"6.1, busy: the size printed, no slot", head61 + "UserFiles:\t2\n" + tail61, RingSlots{2, Names{}}},
        {"6.1, busy, at the end", head61 + "UserFiles:\t1\n", RingSlots{1, Names{}}},
        {"6.16, idle: every slot empty", head616 + "UserFiles:\t5\n" + tail616, RingSlots{5, Names{}}},
        {"6.1, a name with a line feed cuts the table short", head61 + "UserFiles:\t2\n    0: a\nb\n    1: f.txt\n" + tail61,
         RingSlots{2, Names{"a"}, false}},
        {"6.1, a name that forges a slot and a line after it hides the last slot",
         head61 + "UserFiles:\t2\n    0: a\n    1: b\nUserBufs:\t0\n    1: f.txt\n" + tail61, RingSlots{2, Names{"a", "b"}, false}},
        {"6.1, the last name ending in a line feed leaves an empty line before the next part",
         head61 + "UserFiles:\t2\n    0: a\n    1: f\n\n" + tail61, RingSlots{2, Names{"a", "f"}, false}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ringSlots(row.fdinfo), row.slots) << row.what;
}

// Each name as the kernel escapes it, padded to its type; a partition holds its device, not a file.
TEST(SwapFiles, EachSwapFileIsReadWithTheKernelsEscapesDecoded)
{
    using Names = std::vector<std::string>;
    // A table without this line is refused, even when the line that follows is well formed, so an
    // empty or foreign text is not mistaken for a system with no swap.
    const std::string head = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    // The slash and 60 letters make 61 characters, past the 40 columns the name is padded to, so a
    // single blank is left between name and type. A parser that counted columns would fail here.
    const std::string longName = "/" + std::string(60, 'n');
    struct Row {
        const char* what;
        std::string swaps;
        // An empty list says that the table was read and holds no swap file; an unset one says
        // that it could not be read. One bad line makes the whole answer unset, since a file left
        // out would look like a file not in use.
        std::optional<Names> names;
    };
    // A blank inside a name is written as \040, so the first plain blank ends the name. This is
    // why " (deleted)" can belong to a name: its blank arrives escaped. The row cut short has a
    // good name and type and breaks off within the size, and is still refused.
    const Row rows[] = {
        {"no swap", head, Names{}},
        {"a file and a partition",
         head + "/swapfile                               file\t\t1048572\t\t0\t\t-2\n"
             + "/dev/zram0                              partition\t8388604\t\t0\t\t100\n",
         Names{"/swapfile"}},
        {"a space, tab, line feed and backslash in a name, and the removal mark a live name may hold",
         head + "/p/a\\040b\\011c\\012d\\134e\\040(deleted)      file\t\t508\t\t0\t\t-3\n",
         Names{"/p/a b\tc\nd\\e (deleted)"}},
        {"a name of 40 characters or more, one blank before its type", head + longName + " file\t\t508\t\t0\t\t-2\n",
         Names{longName}},
        {"a type the kernel does not write", head + "none                                    virtual\t\t0\t\t0\t\t0\n",
         std::nullopt},
        {"a line with no type", head + "/swapfile\n", std::nullopt},
        {"no head", "/swapfile                               file\t\t1048572\t\t0\t\t-2\n", std::nullopt},
        {"cut short", head + "/swapfile                               file\t\t10", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(swapFileNames(row.swaps), row.names) << row.what;
}

// Each slot as the ring's verdict takes it. A size with no slot is a table skipped while the ring was busy,
// save where the kernel leaves a busy ring out whole. Where the kernel names slots by their last component alone,
// such a name leaves unknown every question on a folder (any folder may hold a file of that name) and a
// question on a file that may bear it; a path is placed; an empty slot, a pipe, a socket and an anonymous
// file of a kernel that writes paths hold nothing.
TEST(RingVerdict, EachSlotConcernsOnlyTheQuestionsItsNameMayConcern)
{
    test::TempDir dir;
    // The question below is given the same path as asked and as real, so links on the way to the
    // temporary folder have to be resolved first.
    const auto base = std::filesystem::canonical(dir.path());
    dir.writeFile("tree/f.txt", "x");
    dir.writeFile("tree/linked.txt", "x");
    dir.writeFile("tree/f\n", "x");
    // Forty characters are more than the ring's table keeps of a last name, as the row that uses
    // it says, so "g.txt" in a slot does not settle a question about this file.
    const std::string longName(40, 'n');
    dir.writeFile("tree/" + longName, "x");
    // Gives the file a second name outside the asked folder. A slot that shows "beside.txt" may
    // then be tree/linked.txt, and comparing the asked name alone would miss it.
    std::filesystem::create_hard_link(base / "tree/linked.txt", base / "beside.txt");
    using Names = std::vector<std::string>;
    // Three names go with a size of 3 in the row that uses them, so no slot is unaccounted for and
    // the answer rests on the kinds alone.
    const Names unnamedKinds = {"pipe:[83639]", "socket:[83640]", "anon_inode:[eventfd]"};
    struct Row {
        const char* what;
        std::string asked;
        RingSlots slots;
        RingVerdict::Kernel kernel;
        Verdict expect;
    };
    // The first flag is set for a kernel that names slots by their last component, the second for
    // one that leaves a busy ring's table out whole. The 6.14 row sets neither: it writes paths,
    // but may still print a size and skip the slots.
    const RingVerdict::Kernel since616 {false, true};
    const RingVerdict::Kernel before614 {true, false};
    // The same slots, size 4 and no name, are clear for 6.16, where a printed table was not
    // skipped, and failed for the other two, where it may have been. Asked about f.txt, which has
    // one link, a slot "g.txt" is some other file; asked about the folder, the same slot could lie
    // inside it and the answer is failed. Verdict::failed stands for "cannot tell" throughout, so
    // doubt is not reported as clear.
    const Row rows[] = {
        {"paths: a pipe, a socket, an anonymous file", "tree", {3, unnamedKinds}, since616, Verdict::clear},
        {"paths: a file, placed", "tree", {1, {(base / "tree/f.txt").native()}}, since616, Verdict::holds},
        {"6.16: a size and no slot, every slot empty", "tree", {4, {}}, since616, Verdict::clear},
        {"6.14: a size and no slot, skipped while busy", "tree", {4, {}}, {false, false}, Verdict::failed},
        {"6.1: a size and no slot, skipped while busy", "tree/f.txt", {4, {}}, before614, Verdict::failed},
        {"last names: an empty slot", "tree", {2, {"<none>", "<none>"}}, before614, Verdict::clear},
        {"last names: a file, asked about a folder", "tree", {1, {"g.txt"}}, before614, Verdict::failed},
        {"last names: a pipe's empty name, asked about a folder", "tree", {1, {""}}, before614, Verdict::failed},
        {"last names: other names than the asked file's one name", "tree/f.txt",
         {5, {"g.txt", "", "UNIX-STREAM", "[eventfd]", "<none>"}}, before614, Verdict::clear},
        {"last names: the asked file's name", "tree/f.txt", {1, {"f.txt"}}, before614, Verdict::failed},
        {"last names: another name of a file of two links", "tree/linked.txt", {1, {"beside.txt"}}, before614, Verdict::failed},
        {"last names: a file of a name too long to be kept whole", "tree/" + longName, {1, {"g.txt"}}, before614,
         Verdict::failed},
        {"last names: a path, from a kernel given the later naming, asked about its file", "tree/f.txt",
         {1, {(base / "tree/f.txt").native()}}, before614, Verdict::holds},
        {"last names: a path, asked about a folder", "tree", {1, {(base / "beside.txt").native()}}, before614,
         Verdict::failed},
        {"last names: fewer slots than the size, a name held a line feed", "tree/f.txt", {2, {"g.txt"}}, before614,
         Verdict::failed},
        {"last names: as many slots as the size, the last hidden by a name's line feeds", "tree/f.txt",
         {2, {"g.txt", "h.txt"}, false}, before614, Verdict::failed},
        {"last names, as read: the last slot's name ends in a line feed", "tree/f\n",
         *ringSlots(head61 + "UserFiles:\t1\n    0: f\n\n" + tail61), before614, Verdict::failed},
    };
    ProcInspector::Options options;
    MountSpaces spaces(options.procRoot);
    // The names are judged in this process's own mount space, which spaces.own() hands to each row
    // below, so without it there is nothing to test and the test stops.
    ASSERT_TRUE(spaces.learnOwn());
    for (const auto& row : rows) {
        const std::filesystem::path asked = base / row.asked;
        const std::string real = asked.native();
        const bool folder = std::filesystem::is_directory(asked);
        // Built anew for each row, so that a target placed for one question cannot answer the
        // next. The mount spaces are shared, since they do not depend on what is asked.
        UseRegions regions(spaces);
        UnixSocketQueries sockets;
        // The target has to be placed before the verdict is built on these regions. An ASSERT is
        // used because a verdict on a target with no place would say nothing about the slot.
        ASSERT_TRUE(regions.placeTarget(real, folder)) << row.what;
        // The callback stands in for the check of an opened file: a descriptor that is open counts
        // as holding the target, and one that could not be opened leaves the answer unknown. A row
        // that expects holds therefore shows that the named path was reached and opened.
        const RingVerdict verdict(Question{options, spaces, regions, asked, real, folder, sockets},
                                  [](const FileDescriptor& fd) { return fd ? Verdict::holds : Verdict::failed; });
        EXPECT_EQ(verdict.judge(row.slots, spaces.own(), row.kernel), row.expect) << row.what;
    }
}

// A name written from the root of a mount no namespace shows any more may be a file of the asked folder
// wherever that mount's root lay: above the folder (the name begins with the folder's last components on its
// file system), at it, or inside it (a folder inside leads on by the name).
TEST(DetachedNames, ANameMayBeTheFoldersOnlyWhereTheFolderHoldsWhatItLeadsTo)
{
    test::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    dir.writeFile("tree/f.txt", "x");
    dir.writeFile("tree/deep/er/g.txt", "x");
    dir.writeFile("tree/linked.txt", "x");
    dir.writeFile("tree/f\n", "x");
    dir.writeFile("beside.txt", "x");
    // Raises the link count of tree/linked.txt to two, which is what the last row relies on: a
    // file with another name may be shown under that name, so even "/beside.txt" cannot be ruled
    // out for it.
    std::filesystem::create_hard_link(base / "tree/linked.txt", base / "linked.txt");
    // Offers a way to g.txt that exists when links are followed. The row for "/link/er/g.txt"
    // expects false, because the kernel writes a file's name without links in it.
    std::filesystem::create_directory_symlink(base / "tree/deep", base / "tree/link");
    // The asked folder lies at /srv/work/tree on its file system, as a mount table would give it.
    struct Row {
        const char* what;
        const char* asked;
        std::string name;
        bool may;
    };
    // "/work/tree/f.txt" begins with the last two components of /srv/work/tree, which leaves f.txt
    // to be looked up in the folder, where it exists. "/er/g.txt" matches no such ending, but
    // leads on from tree/deep. "/deep/g.txt" fails both ways, as g.txt lies one folder further
    // down. "/other/tree/f.txt" fails although it contains "tree", since "other" is not the
    // component before it. A name with ".." is not resolved and stays possible.
    const Row rows[] = {
        {"the root of the mount itself", "tree", "/", true},
        {"from the file system's root", "tree", "/srv/work/tree/f.txt", true},
        {"from a folder two above", "tree", "/work/tree/f.txt", true},
        {"from the folder above", "tree", "/tree/f.txt", true},
        {"the folder itself, from above", "tree", "/work/tree", true},
        {"from the folder itself", "tree", "/f.txt", true},
        {"from a folder inside", "tree", "/er/g.txt", true},
        {"from a folder deeper inside", "tree", "/g.txt", true},
        {"a folder inside, from one inside", "tree", "/er", true},
        {"a name with a step up", "tree", "/work/tree/../beside.txt", true},
        {"from the folder above, a file it does not hold", "tree", "/tree/missing.txt", false},
        {"a folder of the same name elsewhere", "tree", "/other/tree/f.txt", false},
        {"a name no folder inside leads on by", "tree", "/deep/g.txt", false},
        {"a name that leads on only through a link", "tree", "/link/er/g.txt", false},
        {"a file beside", "tree", "/beside.txt", false},
        {"the asked file, from the folder above", "tree/f.txt", "/tree/f.txt", true},
        {"the asked file, from itself", "tree/f.txt", "/", true},
        {"a file of its folder, asked about a file", "tree/f.txt", "/g.txt", false},
        {"a file of two names, asked about it", "tree/linked.txt", "/beside.txt", true},
    };
    for (const auto& row : rows) {
        const auto asked = base / row.asked;
        // Two places are passed for one target: the real path, whose contents are looked at on
        // disk, and the made-up place on the file system, which is matched against the beginning
        // of the name. Both end in row.asked, and must, for the components to agree.
        EXPECT_EQ(mayNameFileIn(asked.native(), std::filesystem::is_directory(asked), "/srv/work/" + std::string(row.asked),
                                {row.name}),
                  row.may)
            << row.what;
    }
}

namespace {

// One message of the kernel's unix sock_diag reply.
struct Message {
    std::uint32_t inode = 0;
    // Unset writes no name attribute, as for an unbound socket. An abstract name is set and begins
    // with a zero byte.
    std::optional<std::string> name;
    // Unset writes no file attribute, which is how both unbound and abstract sockets appear.
    std::optional<unix_diag_vfs> vfs;
    // Can be set to another type, so that a body shaped like a socket arrives as an error message
    // and must not be read as a socket.
    std::uint16_t type = SOCK_DIAG_BY_FAMILY;
    std::string more = {}; // further attributes, as encoded
};

// The length in the header counts the header and the value but not the padding after them: "x"
// gives 4 + 1 = 5, while the bytes are filled with zeros up to 8 so that the next attribute starts
// on a multiple of four. The length has 16 bits, so a value has to stay below 65532 bytes.
std::string attribute(std::uint16_t type, std::string_view value)
{
    nlattr header {static_cast<std::uint16_t>(NLA_HDRLEN + value.size()), type};
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out += value;
    out.resize(NLA_ALIGN(out.size()), '\0');
    return out;
}

// The payload is built first because the header in front of it carries the total length. The fixed
// body has to come before the attributes, which a reader looks for right behind it. With no name
// and no file the message is 16 bytes of header and 16 of body, 32 in all.
std::string encoded(const Message& message)
{
    unix_diag_msg body {};
    body.udiag_family = AF_UNIX;
    body.udiag_ino = message.inode;
    std::string payload(reinterpret_cast<const char*>(&body), sizeof body);
    if (message.name)
        payload += attribute(UNIX_DIAG_NAME, *message.name);
    if (message.vfs)
        payload += attribute(UNIX_DIAG_VFS, std::string_view(reinterpret_cast<const char*>(&*message.vfs), sizeof *message.vfs));
    payload += message.more;
    nlmsghdr header {};
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + payload.size());
    header.nlmsg_type = message.type;
    header.nlmsg_flags = NLM_F_MULTI;
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out += payload;
    out.resize(NLMSG_ALIGN(out.size()), '\0');
    return out;
}

// Ends a dump. The integer after the header is the dump's status, left at zero, and is counted in
// the length: 16 + 4 = 20.
std::string done()
{
    nlmsghdr header {};
    header.nlmsg_len = NLMSG_HDRLEN + sizeof(int);
    header.nlmsg_type = NLMSG_DONE;
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out.append(sizeof(int), '\0');
    return out;
}

} // namespace

TEST(UnixSockets, DiagnosticRepliesAreReadAsTheKernelWritesThem)
{
    // A name with a line feed and a whole forged line of the text table after it: bytes, nothing more.
    const std::string forged = "/t/a\n0000000000000000: 00000002 00000000 00010000 0001 01 77 /elsewhere";
    // The kernel sends the device with the major number above 20 bits of minor, so 8:3 arrives as
    // 8388611, whereas makedev(8, 3) gives 2051. The rows expect the makedev form, which is what
    // stat reports, so the parser has to convert and not copy.
    const unix_diag_vfs onDisk {4242, (8u << 20) | 3u};
    // A minor of 70000 needs 17 bits, so masking it to 8 or 16 bits would yield another device. It
    // still fits the 20 bits it has here.
    const unix_diag_vfs wideMinor {9, (259u << 20) | 70000u};
    struct Row {
        const char* what;
        std::string reply;
        DiagReply outcome;
        // Not compared when the outcome is failed, so those rows leave it empty without claiming
        // that nothing was read before the failure.
        std::vector<UnixSocket> sockets;
    };
    const auto socket = [](std::uint32_t inode, std::optional<std::string> name, std::optional<proc::Identity> file) {
        return UnixSocket{inode, std::move(name), file};
    };
    // The length is given because a string built from the literal alone would stop at the leading
    // zero byte and come out empty.
    const std::string abstract("\0bus", 4);
    const std::string cut = encoded({77, forged, onDisk});
    std::string longAttribute = encoded({77, "/t/s", onDisk});
    // This is the first byte of the name attribute's length, at 16 + 16 = 32. The true length is 8
    // and 20 bytes are left in the message; on a little-endian machine the byte makes it 255. The
    // message's own length stays right, so the attribute has to be checked against it separately.
    longAttribute[NLMSG_HDRLEN + sizeof(unix_diag_msg)] = char(0xff); // its length runs past the message
    // The message cut by 8 bytes still states its full length, which is more than the reply holds.
    // The short file attribute carries 4 of the 8 bytes of its structure, and reading it whole
    // would run past its end. The attribute passed over comes after the name and file, both of
    // which must still be reported.
    const Row rows[] = {
        {"a name with a line feed and a forged line", encoded({77, forged, onDisk}), DiagReply::more,
         {socket(77, forged, proc::Identity{makedev(8, 3), 4242})}},
        {"an abstract name has no file", encoded({5, abstract, std::nullopt}), DiagReply::more,
         {socket(5, abstract, std::nullopt)}},
        {"an unbound socket", encoded({6, std::nullopt, std::nullopt}), DiagReply::more,
         {socket(6, std::nullopt, std::nullopt)}},
        {"a device of a minor past 255", encoded({8, "rel/s", wideMinor}), DiagReply::more,
         {socket(8, "rel/s", proc::Identity{makedev(259, 70000), 9})}},
        {"two messages, then the end of the dump",
         encoded({1, "/a", onDisk}) + encoded({2, std::nullopt, std::nullopt}) + done(), DiagReply::done,
         {socket(1, "/a", proc::Identity{makedev(8, 3), 4242}), socket(2, std::nullopt, std::nullopt)}},
        {"a message cut short", cut.substr(0, cut.size() - 8), DiagReply::failed, {}},
        {"an attribute longer than its message", longAttribute, DiagReply::failed, {}},
        {"a file attribute too short", encoded({9, std::nullopt, std::nullopt, SOCK_DIAG_BY_FAMILY, attribute(UNIX_DIAG_VFS, "abcd")}),
         DiagReply::failed, {}},
        {"an attribute of a later kernel is passed over",
         encoded({9, "/a", onDisk, SOCK_DIAG_BY_FAMILY, attribute(UNIX_DIAG_SHUTDOWN, "x")}), DiagReply::more,
         {socket(9, "/a", proc::Identity{makedev(8, 3), 4242})}},
        {"an error in place of a socket", encoded({1, "/a", onDisk, NLMSG_ERROR}), DiagReply::failed, {}},
    };
    for (const auto& row : rows) {
        // Starts empty for each reply, so the count below is that of this reply alone.
        std::vector<UnixSocket> sockets;
        EXPECT_EQ(parseUnixDiag(row.reply, sockets), row.outcome) << row.what;
        if (row.outcome == DiagReply::failed)
            continue;
        // Stops the test on a difference, because the loop uses the same index for both lists.
        ASSERT_EQ(sockets.size(), row.sockets.size()) << row.what;
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            EXPECT_EQ(sockets[i].inode, row.sockets[i].inode) << row.what;
            EXPECT_EQ(sockets[i].name, row.sockets[i].name) << row.what;
            EXPECT_EQ(sockets[i].file, row.sockets[i].file) << row.what;
        }
    }
}

// A network namespace's text table of unix sockets, as the kernel prints it: "%pK: %08X %08X %08X %04X
// %02X %5lu", then a blank and the name where the socket is bound, a zero byte printed as '@'.
TEST(UnixTextTable, ASocketIsPlacedOnlyByALineThatIsItsAlone)
{
    const std::string header = "Num       RefCount Protocol Flags    Type St Inode Path\n";
    // The number is passed as text so that a row can pad it to five columns as the kernel does, "
    // 4386" for 4386. The rest, when given, brings its own leading blank; a lone blank makes a
    // bound socket whose name begins with what follows.
    const auto line = [](std::string inode, std::string rest = {}) {
        return "0000000000000000: 00000002 00000000 00010000 0001 01 " + inode + rest + "\n";
    };
    struct Row {
        const char* what;
        std::string table;
        std::uint32_t inode;
        // Empty braces expect the default answer, that the table does not settle this socket. The
        // third member lists the longer names that the socket may have instead of the one on its
        // line.
        TextSocket expect;
    };
    // A socket path has at most 108 bytes, which limits how far a name can run over later lines. A
    // line up to a four-digit inode has 57 characters: after "/tmp/f" it would make 6 + 1 + 57 =
    // 64, which fits, so the longer name is listed too. After the name of 65 characters it would
    // make 123, so the next line must be a socket of its own. In "@dev\x40x" the escape is a
    // second '@', kept as printed because a zero byte and a real '@' look alike.
    const Row rows[] = {
        {"unbound, its number padded", header + line(" 4386") + line("4387", " /run/a.sock"), 4386,
         {TextSocket::unbound, {}, {}}},
        {"bound to a path", header + line(" 4386") + line("4387", " /run/a.sock"), 4387,
         {TextSocket::named, "/run/a.sock", {}}},
        {"abstract", header + line("217943", " @dev\x40x"), 217943, {TextSocket::named, "@dev\x40x", {}}},
        {"a name that goes on past a line feed", header + line("5001", " /tmp/a") + "b/s\n" + line("5002"), 5001, {}},
        {"a name beginning with a line feed", header + line("5001", " ") + "s\n", 5001, {}},
        {"another socket's name may go on over this one's line", header + line("5001", " /tmp/a") + "b/s\n" + line("5002", " /run/b"),
         5002, {}},
        {"a line past what another socket's name may reach is its own",
         header + line("5001", " /tmp/" + std::string(60, 'a')) + line("5002", " /run/b"), 5002, {TextSocket::named, "/run/b", {}}},
        {"a line that may be another's name forges this one as unbound",
         header + line("5001", " /tmp/f") + "0: 00000002 00000000 00010000 0001 01 5002\n" + line("5002", " /home/u/p/s"), 5002, {}},
        {"forged alone, for a socket the table does not list", header + line("5001", " /tmp/f") + "0: 00000002 00000000 00010000 0001 01 5002\n",
         5002, {}},
        {"a name that may go on over the lines after it", header + line("5001", " /tmp/f") + line("5003"),
         5001, {TextSocket::named, "/tmp/f", {"/tmp/f\n0000000000000000: 00000002 00000000 00010000 0001 01 5003"}}},
        {"listed twice: another name forges its line", header + line("5001", " /tmp/x") + line("5002", " /tmp/y") + line("5001"),
         5001, {}},
        {"not listed", header + line("5001"), 5002, {}},
        {"a line cut short: what follows may be anything's", header + "0000000000000000: 00000002 00000000 000100\n" + line("5001"),
         5001, {}},
        {"no header", line("5001"), 5001, {}},
        {"the last line without its line feed", header + "0000000000000000: 00000002 00000000 00010000 0001 01 5001 /run/c",
         5001, {TextSocket::named, "/run/c", {}}},
    };
    for (const auto& row : rows) {
        const auto got = textSocket(row.table, row.inode);
        // The members are compared one by one, so a failure shows whether the kind, the name or
        // the list of longer names is off.
        EXPECT_EQ(got.kind, row.expect.kind) << row.what;
        EXPECT_EQ(got.name, row.expect.name) << row.what;
        EXPECT_EQ(got.longer, row.expect.longer) << row.what;
    }
}
