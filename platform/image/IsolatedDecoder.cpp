// Decoding in a helper process: the parent hands the file and the request to "quorvane-decode" beside the
// program and reads the result from a shared block; a crash or a hang of the library ends only the helper.
// A fresh program (not a fork) is used so that no lock held by another thread of the parent is inherited.
// The helper never outlives the program that started it: it asks to be killed when its parent ends, and the
// parent kills and reaps it on every way out of a decode.
#include "platform/image/ImageCodecs.h"

#include "platform/core/Paths.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ImageCodecs;

extern char** environ;

namespace {

constexpr int kFileFd = 3, kBlockFd = 4;
// The helper's exit status when its time limit stopped it.
constexpr int kTookTooLongStatus = 3;
std::atomic<int> gTimeLimitSeconds{20};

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

// How the helper ended.
enum class TEnd { Exited, TookTooLong, Stopped };

// Waits for the helper; it is killed when the load is stopped or the clock runs past its limit (it may wait
// for something that never comes, which costs it no processor time).
TEnd WaitForHelper(pid_t child, int& status, const std::atomic<bool>* cancel, int limitSeconds) {
    const int pidfd = int(syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
        const qint64 deadlineMs = (qint64(limitSeconds) * 2 + 10) * 1000;
        qint64 waitedMs = 0;
        TEnd end = TEnd::Exited;
        for (;;) {
            pollfd watch{pidfd, POLLIN, 0};
            // The stop flag is looked at every tenth of a second; the helper's end wakes the poll at once.
            const int ready = poll(&watch, 1, 100);
            if (ready > 0) break;
            if (ready < 0 && errno != EINTR) break;
            waitedMs += 100;
            if (cancel && cancel->load()) {
                end = TEnd::Stopped;
                kill(child, SIGKILL);
                break;
            }
            if (waitedMs >= deadlineMs) {
                end = TEnd::TookTooLong;
                kill(child, SIGKILL);
                break;
            }
        }
        close(pidfd);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return end;
    }
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return TEnd::Exited;
}

// A started helper: killed and reaped when it is left before it ended.
struct THelperProcess {
    pid_t pid = -1;
    ~THelperProcess() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
};

// Frees a picture's memory mapped from the helper's block: the block's report says how large it is.
void UnmapPicture(void* block) {
    TIsolatedResult report;
    std::memcpy(&report, block, sizeof report);
    munmap(block, IsolatedPixelsAt + size_t(report.outWidth) * size_t(report.outHeight) * 4);
}

void StopForTime(int) {
    _exit(kTookTooLongStatus);
}

} // namespace

void ImageCodecs::SetIsolatedTimeLimit(int seconds) {
    gTimeLimitSeconds = std::max(seconds, 1);
}

TIsolatedRun ImageCodecs::RunIsolated(TIsolatedDecoder decoder, const TSource& src, TIsolatedResult& result,
                                      QImage& picture, QString& why) {
    const size_t bytes = IsolatedPixelsAt + size_t(TImageIO::MaxPixels) * 4;
    TFd file, block;
    // Pages of the block are taken only as the helper writes them: a block sized for the largest picture
    // costs nothing until it is used.
    if (!MemoryFile(file, "picture", size_t(src.data.size()), &src.data) ||
        !MemoryFile(block, "decoded", bytes, nullptr)) {
        why = QStringLiteral("no memory for the decoder");
        return TIsolatedRun::Failed;
    }
    const int limit = gTimeLimitSeconds;
    const QByteArray helper = QFile::encodeName(Paths::ProgramFolder() + QStringLiteral("quorvane-decode"));
    const QByteArray args[] = {QByteArray::number(int(decoder)),        QByteArray::number(src.box.width()),
                               QByteArray::number(src.box.height()),    QByteArray::number(int(src.bound)),
                               QByteArray::number(int(src.headerOnly)), QByteArray::number(limit),
                               QByteArray::number(qint64(getpid()))};
    char* argv[] = {const_cast<char*>(helper.constData()),
                    const_cast<char*>(args[0].constData()),
                    const_cast<char*>(args[1].constData()),
                    const_cast<char*>(args[2].constData()),
                    const_cast<char*>(args[3].constData()),
                    const_cast<char*>(args[4].constData()),
                    const_cast<char*>(args[5].constData()),
                    const_cast<char*>(args[6].constData()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, file.fd, kFileFd);
    posix_spawn_file_actions_adddup2(&actions, block.fd, kBlockFd);
    THelperProcess child;
    const int spawned = posix_spawn(&child.pid, helper.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        child.pid = -1;
        why = QStringLiteral("the decoder \"%1\" cannot be started: %2")
                  .arg(QFile::decodeName(helper), QString::fromLocal8Bit(strerror(spawned)));
        return TIsolatedRun::Failed;
    }
    int status = 0;
    const TEnd end = WaitForHelper(child.pid, status, src.memory ? src.memory->cancel : nullptr, limit);
    child.pid = -1; // reaped
    if (end == TEnd::Stopped) {
        SetError(src.error, StoppedText(src.path));
        return TIsolatedRun::Refused;
    }
    if (end == TEnd::TookTooLong || (WIFEXITED(status) && WEXITSTATUS(status) == kTookTooLongStatus))
        return TIsolatedRun::TookTooLong;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = QStringLiteral("the decoder failed on the data");
        return TIsolatedRun::Failed;
    }
    if (pread(block.fd, &result, sizeof result, 0) != ssize_t(sizeof result)) {
        why = QStringLiteral("the decoder gave no answer");
        return TIsolatedRun::Failed;
    }
    const qint64 w = result.outWidth, h = result.outHeight;
    if (result.status != 0 || w <= 0 || h <= 0 || w * h > TImageIO::MaxPixels) return TIsolatedRun::Finished;
    if (!Reserve(src, w, h, w * h * 4)) return TIsolatedRun::Refused;
    const size_t length = IsolatedPixelsAt + size_t(w) * size_t(h) * 4;
    // A private mapping: the picture may be changed in place without touching the block.
    void* shared = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, block.fd, 0);
    if (shared == MAP_FAILED) {
        SetError(src.error, NoMemoryText(src.path, w, h));
        return TIsolatedRun::Refused;
    }
    picture = QImage(static_cast<uchar*>(shared) + IsolatedPixelsAt, int(w), int(h), qsizetype(w) * 4,
                     result.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, UnmapPicture, shared);
    return TIsolatedRun::Finished;
}

bool ImageCodecs::DecodeIsolated(TIsolatedDecoder decoder, const TSource& src, TIsolatedResult& result,
                                 QImage& picture) {
    QString why;
    switch (RunIsolated(decoder, src, result, picture, why)) {
    case TIsolatedRun::Finished:
        return true;
    case TIsolatedRun::Failed:
        SetError(src.error, DamagedText(src.path, why));
        return false;
    case TIsolatedRun::TookTooLong:
        SetError(
            src.error,
            QStringLiteral("The picture \"%1\" took too long to decode; it was not loaded.").arg(src.path));
        return false;
    case TIsolatedRun::Refused:
        break;
    }
    return false;
}

int ImageCodecs::IsolatedDecoderMain(int argc, char** argv) {
    if (argc != 8) return 2;
    // Killed when the program that started it ends, however it ends. Should it have ended already (before
    // this line), the helper now belongs to another process and stops at once.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(std::atoll(argv[7]))) return 2;
    // Processor time beyond the limit, or a wait far beyond it, ends the helper with its own status.
    const rlim_t seconds = rlim_t(std::max(std::atoi(argv[6]), 1));
    const rlimit cpu{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    signal(SIGXCPU, StopForTime);
    signal(SIGALRM, StopForTime);
    alarm(unsigned(seconds * 2 + 5));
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
