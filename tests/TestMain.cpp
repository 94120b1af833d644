// Test entry shared by every test program: one QApplication (offscreen) and private XDG folders, so the
// settings store, data folder and lock files of the tests never touch the user's own.
#include "platform/core/Application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef QV_SLIDE_DECODES_INLINE
#include "show/SlideLoader.h"
#endif

// Under AddressSanitizer, in the programs that play videos: full stacks for allocations, so that the leak
// suppression of Qt's FFmpeg plugin can see the plugin behind libavutil, which is built without frame
// pointers. Every other program keeps the fast stacks: the full ones make each allocation several times
// slower, which the heavy tests pay for all through.
extern "C" const char* __asan_default_options() {
#ifdef QV_TEST_PLAYS_VIDEOS
    return "fast_unwind_on_malloc=0";
#else
    return "";
#endif
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toLocal8Bit());
    for (const char* sub : {"/config", "/data", "/run"}) QDir().mkpath(home.path() + sub);
    QFile::setPermissions(home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    qputenv("QV_TEST_DATA", QV_TEST_DATA_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef QV_SLIDE_DECODES_INLINE
    // The window tests drive the windows call after call and look at the result at once: each slide is
    // decoded before the call that shows it returns. The tests of slow slides give their window workers back.
    TSlideLoader::InlineByDefault = true;
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
