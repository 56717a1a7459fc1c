// The kernel's tables of sockets and of io_uring registered files, and a process's stat line, read as it
// writes them.
#include "platform/linux/ProcFiles.h"
#include "platform/linux/RingFiles.h"
#include "platform/linux/UnixSockets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>

using namespace sorvaline;
using namespace sorvaline::inuse;

// A command name is the program's to choose (prctl, or the name of the file it runs): blanks and
// parentheses of its own, up to its last ")", are its name; the fields after it keep their numbers.
TEST(ProcessStat, TheNameEndsAtTheLastParenthesisAndTheFieldsKeepTheirNumbers)
{
    // The fields after the name as the kernel writes them up to the start time, with flags and start time
    // given.
    const auto after = [](const char* flags, const char* start) {
        return std::string(" S 1 77 77 0 -1 ") + flags + " 120 0 0 0 1 2 0 0 20 0 1 0 " + start + " 8192 400 18446744073709551615\n";
    };
    struct Row {
        const char* what;
        std::string line;
        std::optional<std::string> command;
        std::optional<unsigned long> flags;        // field 9
        std::optional<std::uint64_t> started;      // field 22
    };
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
        EXPECT_EQ(stat ? std::optional(stat->command) : std::nullopt, row.command) << row.what;
        EXPECT_EQ(stat ? stat->number<unsigned long>(9) : std::nullopt, row.flags) << row.what;
        EXPECT_EQ(stat ? stat->number<std::uint64_t>(22) : std::nullopt, row.started) << row.what;
    }
}

TEST(RingFiles, EverySlotIsReadWithTheKernelsEscapesDecoded)
{
    const std::string head = "pos:\t0\nflags:\t02000002\nmnt_id:\t17\nino:\t47544\nSqMask:\t0x3\nSqThread:\t-1\n";
    const std::string tail = "UserBufs:\t0\nPollList:\nCqOverflowList:\nNAPI:\tdisabled\n";
    using Names = std::vector<std::string>;
    struct Row {
        const char* what;
        std::string fdinfo;
        std::optional<Names> names;
    };
    const Row rows[] = {
        {"slots below and past 9999, which fill the field", head + "UserFiles:\t10002\n    3: /p/a\n10001: /p/b\n" + tail,
         Names{"/p/a", "/p/b"}},
        {"a space, backslash and line feed in a name", head + "UserFiles:\t1\n    0: /p/a\\040b/c\\134d\\012e\n" + tail,
         Names{"/p/a b/c\\d\ne"}},
        {"a name holding a colon and a blank", head + "UserFiles:\t1\n    0: /p/x: y\n" + tail, Names{"/p/x: y"}},
        {"a ring with no files", head + "UserFiles:\t0\n" + tail, Names{}},
        {"the table last, without a final line feed", head + "UserFiles:\t1\n    0: /p/a", Names{"/p/a"}},
        {"a busy ring: the kernel printed no table", head + tail, std::nullopt},
        {"a busy ring whose other fields name the key", head + "NAPI:\tUserFiles:\n", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ringFileNames(row.fdinfo), row.names) << row.what;
}

namespace {

// One message of the kernel's unix sock_diag reply.
struct Message {
    std::uint32_t inode = 0;
    std::optional<std::string> name;
    std::optional<unix_diag_vfs> vfs;
    std::uint16_t type = SOCK_DIAG_BY_FAMILY;
    std::string more = {}; // further attributes, as encoded
};

std::string attribute(std::uint16_t type, std::string_view value)
{
    nlattr header {static_cast<std::uint16_t>(NLA_HDRLEN + value.size()), type};
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out += value;
    out.resize(NLA_ALIGN(out.size()), '\0');
    return out;
}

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
    const unix_diag_vfs onDisk {4242, (8u << 20) | 3u};
    const unix_diag_vfs wideMinor {9, (259u << 20) | 70000u};
    struct Row {
        const char* what;
        std::string reply;
        DiagReply outcome;
        std::vector<UnixSocket> sockets;
    };
    const auto socket = [](std::uint32_t inode, std::optional<std::string> name, std::optional<proc::Identity> file) {
        return UnixSocket{inode, std::move(name), file};
    };
    const std::string abstract("\0bus", 4);
    const std::string cut = encoded({77, forged, onDisk});
    std::string longAttribute = encoded({77, "/t/s", onDisk});
    longAttribute[NLMSG_HDRLEN + sizeof(unix_diag_msg)] = char(0xff); // its length runs past the message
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
        std::vector<UnixSocket> sockets;
        EXPECT_EQ(parseUnixDiag(row.reply, sockets), row.outcome) << row.what;
        if (row.outcome == DiagReply::failed)
            continue;
        ASSERT_EQ(sockets.size(), row.sockets.size()) << row.what;
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            EXPECT_EQ(sockets[i].inode, row.sockets[i].inode) << row.what;
            EXPECT_EQ(sockets[i].name, row.sockets[i].name) << row.what;
            EXPECT_EQ(sockets[i].file, row.sockets[i].file) << row.what;
        }
    }
}
