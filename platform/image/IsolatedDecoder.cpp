// Decoding in a helper process: the parent hands the file and the request to "quorvane-decode" beside the
// program and reads the result from a shared block; a crash or a hang of the library ends only the helper.
// A fresh program (not a fork) is used so that no lock held by another thread of the parent is inherited.
#include "platform/image/ImageCodecs.h"

#include "platform/core/Paths.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ImageCodecs;

extern char** environ;

namespace {

constexpr int kFileFd = 3, kBlockFd = 4;
constexpr unsigned kTimeLimitSeconds = 30;

struct TFd {
    int fd = -1;
    ~TFd() {
        if (fd >= 0) close(fd);
    }
};

// An anonymous file of the given size holding data (when given).
bool MemoryFile(TFd& out, const char* name, size_t size, const QByteArray* data) {
    out.fd = memfd_create(name, MFD_CLOEXEC);
    if (out.fd < 0 || ftruncate(out.fd, off_t(size)) != 0) return false;
    if (!data) return true;
    const char* p = data->constData();
    size_t left = size_t(data->size());
    while (left > 0) {
        const ssize_t n = write(out.fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

bool ImageCodecs::RunIsolated(TIsolatedDecoder decoder, const TSource& src, TIsolatedResult& result,
                              QImage& picture, QString& why) {
    const size_t bytes = IsolatedPixelsAt + size_t(TImageIO::MaxPixels) * 4;
    TFd file, block;
    // Pages of the block are taken only as the helper writes them: a block sized for the largest picture
    // costs nothing until it is used.
    if (!MemoryFile(file, "picture", size_t(src.data.size()), &src.data) ||
        !MemoryFile(block, "decoded", bytes, nullptr)) {
        why = QStringLiteral("no memory for the decoder");
        return false;
    }
    const QByteArray helper = QFile::encodeName(Paths::ProgramFolder() + QStringLiteral("quorvane-decode"));
    const QByteArray args[] = {QByteArray::number(int(decoder)), QByteArray::number(src.box.width()),
                               QByteArray::number(src.box.height()), QByteArray::number(int(src.bound)),
                               QByteArray::number(int(src.headerOnly))};
    char* argv[] = {const_cast<char*>(helper.constData()),
                    const_cast<char*>(args[0].constData()),
                    const_cast<char*>(args[1].constData()),
                    const_cast<char*>(args[2].constData()),
                    const_cast<char*>(args[3].constData()),
                    const_cast<char*>(args[4].constData()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, file.fd, kFileFd);
    posix_spawn_file_actions_adddup2(&actions, block.fd, kBlockFd);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, helper.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        why = QStringLiteral("the decoder \"%1\" cannot be started: %2")
                  .arg(QFile::decodeName(helper), QString::fromLocal8Bit(strerror(spawned)));
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = QStringLiteral("the decoder failed on the data");
        return false;
    }
    void* shared = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, block.fd, 0);
    if (shared == MAP_FAILED) {
        why = QStringLiteral("no memory for the decoder");
        return false;
    }
    const auto* report = static_cast<const uint8_t*>(shared);
    std::memcpy(&result, report, sizeof(result));
    const qint64 w = result.outWidth, h = result.outHeight;
    if (result.status == 0 && w > 0 && h > 0 && w * h <= TImageIO::MaxPixels) {
        picture = QImage(int(w), int(h), result.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(picture.scanLine(y), report + IsolatedPixelsAt + size_t(y) * size_t(w) * 4,
                        size_t(w) * 4);
    }
    munmap(shared, bytes);
    return true;
}

int ImageCodecs::IsolatedDecoderMain(int argc, char** argv) {
    if (argc != 6) return 2;
    alarm(kTimeLimitSeconds);
    struct stat fileInfo, blockInfo;
    if (fstat(kFileFd, &fileInfo) != 0 || fstat(kBlockFd, &blockInfo) != 0) return 2;
    const size_t fileSize = size_t(fileInfo.st_size), blockSize = size_t(blockInfo.st_size);
    void* file = fileSize ? mmap(nullptr, fileSize, PROT_READ, MAP_SHARED, kFileFd, 0) : nullptr;
    void* block = mmap(nullptr, blockSize, PROT_READ | PROT_WRITE, MAP_SHARED, kBlockFd, 0);
    if (file == MAP_FAILED || block == MAP_FAILED) return 2;
    const QByteArray data =
        QByteArray::fromRawData(static_cast<const char*>(file ? file : ""), qsizetype(fileSize));
    TIOParams params;
    const QString name;
    TSource src{
        name,   data,   QSize(std::atoi(argv[2]), std::atoi(argv[3])), TDecodeBound(std::atoi(argv[4])),
        params, nullptr};
    src.headerOnly = std::atoi(argv[5]) != 0;
    switch (TIsolatedDecoder(std::atoi(argv[1]))) {
    case TIsolatedDecoder::Jxr:
        DecodeJxrInto(src, static_cast<uint8_t*>(block));
        return 0;
    case TIsolatedDecoder::Wmf:
        PlayWmfInto(src, static_cast<uint8_t*>(block));
        return 0;
    }
    return 2;
}
