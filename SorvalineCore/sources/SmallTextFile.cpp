#include "sources/SmallTextFile.h"

#include "files/FileDescriptor.h"

#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace sorvaline {

std::optional<QString> readSmallTextFile(const std::filesystem::path& path)
{
    // Non-blocking, so that opening a named pipe returns at once instead of waiting for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > smallTextFileLimit)
        return std::nullopt;

    // One byte beyond the limit tells a file that grew after fstat.
    std::string bytes(smallTextFileLimit + 1, '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        used += std::size_t(got);
    }
    if (used > smallTextFileLimit)
        return std::nullopt;

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes.data(), qsizetype(used)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace sorvaline
