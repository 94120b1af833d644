// What the fuzz targets share: the input as a file (some readers take a path) and a Qt application without a
// display for the readers that need one.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace FuzzSupport {

// The bytes as a file in memory, under a path any reader can open; closed with the object.
class TMemoryFile {
public:
    TMemoryFile(const uint8_t* data, size_t size) {
        fFd = memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fFd < 0) std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fFd, data + done, size - done);
            if (n <= 0) std::abort();
            done += size_t(n);
        }
    }
    ~TMemoryFile() { ::close(fFd); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    QString Path() const { return QStringLiteral("/proc/self/fd/%1").arg(fFd); }

private:
    int fFd = -1;
};

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace FuzzSupport
