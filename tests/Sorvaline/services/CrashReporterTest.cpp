// A crash in a child process leaves a spool file; the next start with reports on sends it, scrubbed,
// to the endpoint over HTTPS and deletes it once the server took it.
#include "AppTestMain.h"
#include "LoopbackHttps.h"
#include "TempDir.h"

#include "services/CrashEnvelope.h"
#include "services/LiveCrashReporter.h"
#include "services/linux/CrashSpool.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvaline;

namespace {

// Crashes a forked child under the spool's signal handler, checks the file it leaves, then runs
// reporters against a local HTTPS server to see when that file is sent, kept or deleted. The
// helpers list spool files, read one back, build options that point at the server, and make the
// crash. In the first test the child must be dead before the parent reads its record; that same
// file then passes through a reporter that rejects the certificate and one that accepts it. The
// second test writes its spool files by hand, so it can cover a refused upload, an empty file and
// turning reports off.
std::vector<std::filesystem::path> spoolFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    // With the error code, opening a folder that does not exist gives an empty range instead of an
    // exception, so the caller sees a count of zero and fails its comparison cleanly.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == CrashSpool::spoolSuffix)
            files.push_back(entry.path());
    return files;
}

QByteArray read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The empty braces are the end-of-stream iterator, so the whole file is taken byte for byte. A
    // file that cannot be opened reads as an empty array.
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

CrashReportOptions optionsFor(const test::LoopbackHttps& server)
{
    // The endpoint carries what the assertions look for later: pubkey123 must turn up as the
    // sentry_key, and the trailing 7 in the path /api/7/envelope/. The port comes from the running
    // server, so the server has to be listening before this is called.
    AppBundle bundle{QStringLiteral("com.marrowfield.sorvaline"),
                     {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.2.0")},
                      {AppBundle::crashReportEndpointKey, QStringLiteral("https://pubkey123@127.0.0.1:%1/7").arg(server.port())}}};
    return *CrashReportOptions::make(bundle);
}

// A real invalid write. Kept out of the sanitizers' checks, which would report it and end the child
// themselves: the child must reach the kernel's signal and the spool's handler, as a crash does.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughANullPointer()
{
    // Volatile hides from the optimiser that the address is zero. Otherwise it could treat the
    // store as undefined behaviour and drop it or put a trap in its place, and the child would not
    // die of SIGSEGV.
    volatile std::uintptr_t nowhere = 0;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
}

} // namespace

class CrashReporterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crashInChildIsSentOnTheNextStartAndDeleted()
    {
        test::TempDir dir;
        const std::filesystem::path spool = dir / "Crash Reports";

        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // The child leaves by _exit or by its signal, so it never unwinds into the parent's
            // test code or runs the destructor of its copy of dir. Code 3 means the handler could
            // not be installed, code 4 that the write came back; both count as normal exits and
            // fail the signal check.
            if (!CrashSpool::install(spool))
                ::_exit(3);
            writeThroughANullPointer();
            ::_exit(4);
        }
        // Waiting also guarantees that the child has finished writing before the spool is read.
        // Should waitpid fail, the initial 0 decodes as a normal exit, so the next check fails
        // rather than reading garbage.
        int status = 0;
        ::waitpid(pid, &status, 0);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV, "the child still dies of its signal");

        const auto files = spoolFiles(spool);
        QCOMPARE(files.size(), std::size_t(1));
        struct stat info {};
        QCOMPARE(::stat(files.front().c_str(), &info), 0);
        // The mask removes the file type bits that stat puts in the same field. What remains must
        // be read and write for the owner and nothing for group or others, since the record holds
        // addresses and file paths.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        const QByteArray record = read(files.front());
        // Signal 11 is SIGSEGV on Linux. The parser has to turn the number into that name, which
        // is checked on the event below.
        QVERIFY2(record.startsWith("sorvaline-crash 1\nsignal 11\n"), record.left(80).constData());
        // The closing end line shows that the handler got through the whole record and was not cut
        // off part way.
        QVERIFY(record.contains("\nframe 0x") && record.endsWith("end\n"));
        const auto event = CrashEnvelope::eventFromSpool(record, QStringLiteral("r"), QStringLiteral("e"));
        QVERIFY(event && event->exceptions->front().type == QStringLiteral("SIGSEGV"));
        QVERIFY(!event->debugImages->empty());

        // Untrusted certificate: nothing is sent and the report stays.
        test::LoopbackHttps server;
        QVERIFY(server.isListening());
        // The server is ready to answer 200 already in the untrusting run, so a report that stays
        // there can only be due to the refused certificate and not to a bad reply.
        server.answer("/api/7/envelope/", {200, "{}"});
        {
            LiveCrashReporter untrusting(optionsFor(server), spool, dir.path().c_str());
            // The spy is attached before start so that no emission is missed. Its wait counts only
            // signals that arrive while it is waiting, so finished has to come from the event loop
            // and not from inside start.
            QSignalSpy done(&untrusting, &LiveCrashReporter::finished);
            untrusting.start();
            QVERIFY(done.wait(10000));
            QCOMPARE(spoolFiles(spool).size(), std::size_t(2)); // the crashed run's and this run's own
            // The count alone would not tell which files are left; this pins down that the child's
            // report is one of them.
            QVERIFY(std::filesystem::exists(files.front()));
        }

        LiveCrashReporter reporter(optionsFor(server), spool, QString::fromStdString(dir.path().string()));
        reporter.setSslConfiguration(server.trustingConfiguration());
        QSignalSpy done(&reporter, &LiveCrashReporter::finished);
        reporter.start();
        QVERIFY(done.wait(10000));
        // The same server served both reporters, so a total of one also proves that the untrusting
        // run got no request through.
        QCOMPARE(server.requests().size(), 1);
        const test::RecordedRequest& request = server.requests().front();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/7/envelope/"));
        QVERIFY(request.headers.value("x-sentry-auth").contains("sentry_key=pubkey123"));
        // An envelope is a list of lines: its own header at 0, the item's header at 1 and the
        // event itself at 2. The size check has to come first, because at(2) on a shorter list is
        // out of range.
        const QList<QByteArray> lines = request.body.split('\n');
        QVERIFY(lines.size() >= 3);
        const QJsonObject payload = QJsonDocument::fromJson(lines.at(2)).object();
        // The release is joined from the bundle that optionsFor builds: the identifier, an @ and
        // the short version 1.2.0.
        QCOMPARE(payload.value(QStringLiteral("release")).toString(), QStringLiteral("com.marrowfield.sorvaline@1.2.0"));
        QVERIFY(QJsonDocument::fromJson(lines.at(0)).object().contains(QStringLiteral("event_id")));
        QVERIFY(request.body.contains("SIGSEGV"));
        QVERIFY2(!request.body.contains(QByteArray(dir.path().c_str())), "the temporary home is scrubbed");
        QVERIFY(!std::filesystem::exists(files.front()));
    }

    void failedSendKeepsTheReportAndTurningOffDeletesIt()
    {
        test::TempDir dir;
        const std::filesystem::path spool = dir / "spool";
        std::filesystem::create_directories(spool);
        const std::filesystem::path report = spool / ("1-1" + std::string(CrashSpool::spoolSuffix));
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the reporter looks at the folder. Signal 6 is SIGABRT on Linux, and the extra
        // terminate line is what must appear as std::terminate in the body. The mapped path has a
        // space in the account name, which a scrubber that stops at white space would cut in half.
        std::ofstream(report) << "sorvaline-crash 1\nsignal 6\nterminate\naddress 0x0\nframe 0x1234\nmaps\n"
                                 "00400000-00500000 r-xp 00000000 08:01 42 /home/Ann Lee/bin/sorvaline\nend\n";
        const std::filesystem::path empty = spool / ("2-2" + std::string(CrashSpool::spoolSuffix));
        std::ofstream{empty};

        test::LoopbackHttps server;
        server.answer("/api/7/envelope/", {500, "down"});
        LiveCrashReporter reporter(optionsFor(server), spool, QStringLiteral("/home/Ann Lee"));
        reporter.setSslConfiguration(server.trustingConfiguration());
        QSignalSpy done(&reporter, &LiveCrashReporter::finished);
        reporter.start();
        QVERIFY(done.wait(10000));
        // Two files were waiting but one request arrives, so the empty one was not uploaded.
        QCOMPARE(server.requests().size(), 1);
        const QByteArray body = server.requests().front().body;
        QVERIFY(body.contains("std::terminate"));
        QVERIFY2(body.contains("~/bin/sorvaline") && !body.contains("Ann"), body.constData());
        // A 500 answer does not count as taken, so the report has to survive for a later start.
        QVERIFY(std::filesystem::exists(report));
        QVERIFY2(!std::filesystem::exists(empty), "an empty spool of a clean run is dropped");

        reporter.start();
        QCOMPARE(server.requests().size(), 1);
        // Stopping is more than going quiet: it removes the report that is still unsent and leaves
        // the reporter disabled.
        reporter.stop();
        QVERIFY(!std::filesystem::exists(report));
        QVERIFY(!reporter.isEnabled());
    }
};

SORVALINE_APP_TEST_MAIN(CrashReporterTest)
#include "CrashReporterTest.moc"
