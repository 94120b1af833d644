// SDL2_mixer behind the music player.
#include "platform/media/SdlAudioBackend.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <SDL.h>
#include <SDL_mixer.h>
#include <mpg123.h>
#include <mutex>

#include "platform/core/PlainText.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/MediaFiles.h"

namespace {
bool gMixerOpen = false;
bool gSilent = false;
bool gNoticeGiven = false;

std::function<void(const QString&)>& NoticeSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

// The window the user is looking at: the dialog in front (a modal one included), else the active window,
// else the program's shown main window (a full-screen show that has not been given the focus yet), else any
// shown window; null when none is shown.
QWidget* NoticeOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active->window();
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
        if (qobject_cast<QMainWindow*>(w)) return w;
        if (!shown) shown = w;
    }
    return shown;
}

// Keeps the notice above the program's windows until it is closed. Without a window manager the window shown
// or raised last lies on top (the main window raised at the start, a dialog opened later), so the notice is
// raised again after it; a manager keeps it above by its own stacking rules and takes the raise as a request.
class TKeepAbove : public QObject {
public:
    explicit TKeepAbove(QWidget* notice) : QObject(notice), fNotice(notice) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange) && watched != fNotice &&
            watched->isWidgetType()) {
            const auto* window = static_cast<QWidget*>(watched);
            // Once the window is on the screen: a window is mapped after its show event.
            if (window->isWindow() && window->windowType() != Qt::Popup &&
                window->windowType() != Qt::ToolTip)
                QMetaObject::invokeMethod(
                    fNotice, [notice = fNotice] { notice->raise(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* fNotice;
};

// The notice does not hold up the music or the slides: the box is not modal and goes when it is closed. It
// belongs to the window in front, so the window manager keeps it above that window even in full screen (a
// box of its own would fall behind the main window as soon as that is raised); it leaves the keys with that
// window (a show's Esc, a screen saver's any key); and once the program's windows have closed it keeps
// nothing running.
void ShowNotice(const QString& text) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("%s", qPrintable(text));
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), QString(),
                                QMessageBox::Ok, NoticeOwner());
    SetPlainText(box, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setModal(false);
    // A window manager keeps the box above the program's dialogs too, modal ones included, which it would
    // otherwise keep above every other window of the program.
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    new TKeepAbove(box);
    box->show();
    box->raise();
}

bool OpenMixer() {
    // SDL would otherwise take SIGINT and SIGTERM for its own event queue, which nobody reads: the program
    // could no longer be ended by them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) < 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Exact playing time of an MP3 file: every frame is scanned, so files with a variable bit rate and no
// summary header are measured right; encoder delay and padding are left out. -1 when it cannot be read.
double Mp3Seconds(const QString& path) {
    static const bool ready = mpg123_init() == MPG123_OK;
    if (!ready) return -1;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle) return -1;
    double seconds = -1;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    if (mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK) {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK && rate > 0 &&
            mpg123_scan(handle) == MPG123_OK) {
            const off_t samples = mpg123_length(handle);
            if (samples >= 0) seconds = double(samples) / double(rate);
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return seconds;
}

// The General MIDI soundfont of the system's packages; SDL_mixer's own default otherwise.
void ChooseSoundFont() {
    for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf3/default-GM.sf3"}) {
        if (QFileInfo::exists(QString::fromLatin1(path))) {
            Mix_SetSoundFonts(path);
            return;
        }
    }
}
} // namespace

struct TSdlAudioBackend::TCapture {
    SDL_AudioDeviceID device = 0;
    std::mutex lock;
    TPcmBuffer pcm;
    static void Callback(void* self, Uint8* stream, int len) {
        auto* c = static_cast<TCapture*>(self);
        const auto* s = reinterpret_cast<const int16_t*>(stream);
        std::lock_guard<std::mutex> guard(c->lock);
        c->pcm.samples.insert(c->pcm.samples.end(), s, s + len / 2);
    }
};

bool TSdlAudioBackend::EnsureMixer() {
    if (gMixerOpen) return true;
    gSilent = false;
    if (!OpenMixer()) {
        // No output device: SDL's silent driver consumes the sound at its real pace.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (!OpenMixer()) return false;
        gSilent = true;
        if (!gNoticeGiven) {
            gNoticeGiven = true;
            const QString text =
                QStringLiteral("No sound output device was found; the music plays silently.");
            if (NoticeSink())
                NoticeSink()(text);
            else
                ShowNotice(text);
        }
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_MID);
    ChooseSoundFont();
    gMixerOpen = true;
    return true;
}

bool TSdlAudioBackend::Silent() {
    return gSilent;
}

void TSdlAudioBackend::SetNoticeSink(std::function<void(const QString&)> sink) {
    NoticeSink() = std::move(sink);
}

void TSdlAudioBackend::GiveNotice(const QString& text) {
    if (NoticeSink())
        NoticeSink()(text);
    else
        ShowNotice(text);
}

void TSdlAudioBackend::ShutdownMixer() {
    if (!gMixerOpen) return;
    Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    gMixerOpen = false;
    gSilent = false;
    gNoticeGiven = false;
}

TSdlAudioBackend::TSdlAudioBackend() = default;

TSdlAudioBackend::~TSdlAudioBackend() {
    Unload();
    StopCapture();
}

int TSdlAudioBackend::Load(const QString& path, int& errorCode) {
    Unload();
    if (!QFileInfo(path).isFile()) {
        errorCode = MediaErrFileNotFound;
        return -1;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        errorCode = MediaErrFileNotFound;
        return -1;
    }
    probe.close();
    if (!EnsureMixer()) {
        errorCode = MediaErrHardware;
        return -1;
    }
    fMusic = Mix_LoadMUS(QFile::encodeName(path).constData());
    if (!fMusic) {
        errorCode = MediaErrInvalidFile;
        return -1;
    }
    double seconds = -1;
    if (Mix_GetMusicType(fMusic) == MUS_MID) {
        // The synthesiser gives no length; the file's own tempo map does.
        const int ms = MidiFileLengthMs(path);
        if (ms >= 0) seconds = ms / 1000.0;
    } else if (Mix_GetMusicType(fMusic) == MUS_MP3) {
        // The mixer's own figure is an estimate from the first frames, wrong for variable bit rates.
        seconds = Mp3Seconds(path);
    } else {
        seconds = Mix_MusicDuration(fMusic);
    }
    if (seconds < 0) {
        Unload();
        errorCode = MediaErrInvalidFile;
        return -1;
    }
    errorCode = MediaErrNone;
    return int(seconds * 1000.0 + 0.5);
}

void TSdlAudioBackend::Unload() {
    if (!fMusic) return;
    Mix_HaltMusic();
    Mix_FreeMusic(fMusic);
    fMusic = nullptr;
}

void TSdlAudioBackend::Start() {
    if (fMusic) Mix_PlayMusic(fMusic, 0);
}

void TSdlAudioBackend::Pause() {
    if (fMusic) Mix_PauseMusic();
}

void TSdlAudioBackend::Resume() {
    if (fMusic) Mix_ResumeMusic();
}

void TSdlAudioBackend::Halt() {
    if (fMusic) Mix_HaltMusic();
}

bool TSdlAudioBackend::Active() const {
    return fMusic && Mix_PlayingMusic();
}

bool TSdlAudioBackend::StartCapture(int& errorCode) {
    StopCapture();
    // The silent stand-in has nothing to record from.
    if (!EnsureMixer() || gSilent || SDL_GetNumAudioDevices(1) <= 0) {
        errorCode = MediaErrNoCaptureDevice;
        return false;
    }
    auto capture = std::make_unique<TCapture>();
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 2048;
    want.callback = &TCapture::Callback;
    want.userdata = capture.get();
    capture->device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (capture->device == 0) {
        errorCode = MediaErrNoCaptureDevice;
        return false;
    }
    capture->pcm.sampleRate = have.freq;
    capture->pcm.channels = have.channels;
    fCapture = std::move(capture);
    SDL_PauseAudioDevice(fCapture->device, 0);
    errorCode = MediaErrNone;
    return true;
}

TPcmBuffer TSdlAudioBackend::StopCapture() {
    if (!fCapture) return {};
    SDL_CloseAudioDevice(fCapture->device);
    TPcmBuffer pcm = std::move(fCapture->pcm);
    fCapture.reset();
    return pcm;
}

std::unique_ptr<TAudioBackend> CreateDefaultAudioBackend() {
    return std::make_unique<TSdlAudioBackend>();
}
