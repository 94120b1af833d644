// The video maker's work: every slide scaled and centred on bars of its average colour, held for its time,
// then a transition rendered offline (the last slide fades to black), compressed into an AVI; the first sound
// cut to the video's length and muxed in by the ffmpeg program; and the project manager's command around it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/image/TIEBitmap.h"

class TFormProjectNew;
class TAviFrame;
class TAviFrameConverter;

// One slide's frame: the picture loaded (JPEGs decoded reduced as far as the frame allows), turned by the
// project's rotation (image index 1: a quarter turn clockwise, 2: half a turn, 3: counter-clockwise), scaled
// with the triangle filter to the frame's width when it is wider than the frame's proportions, else to its
// height, and centred on resX x resY filled with the picture's average colour. A picture that cannot be read
// gives a black frame and false.
bool PrepareVideoFrame(const QString& path, int imageIndex, int resX, int resY, bool adjustOrientation,
                       TIEBitmap& frame, QString* error = nullptr);

struct TVideoSlide {
    QString Path;
    int ImageIndex = 0;
    double Seconds = 0;
};

struct TVideoJob {
    QString OutputPath; // the AVI the user named; replaced only when the job has a result
    std::vector<TVideoSlide> Slides;
    int ResX = 800;
    int ResY = 600;
    int FrameRate = 25;
    QString FourCC;
    int DurationMs = 1000;
    bool EnableTransition = true;
    bool AdjustOrientation = true;
    std::vector<int> Effects; // the transition after each slide (1..249)
    QString Sound;            // the sound cut to the video's length; empty: none
    QString FfmpegProgram;    // absolute path; empty: none found (the video stays silent)
};

struct TVideoHooks {
    // Called after every frame written (and while waiting for frames or for ffmpeg): processes pending
    // events and returns false when the user asked to stop.
    std::function<bool()> Poll;
    std::function<void(int)> Progress;     // 0..100, after each slide
    std::function<void(int)> FrameWritten; // the number of frames written so far
};

enum class TVideoOutcome { Completed, CreateFailed, WriteFailed, Aborted };

struct TVideoResult {
    TVideoOutcome Outcome = TVideoOutcome::CreateFailed;
    QString Error; // CreateFailed, WriteFailed: why
    int Frames = 0;
    qint64 VideoLengthMs = 0; // the whole video's, as the sound is cut to it
    qint64 WrittenMs = 0;     // of the frames written (after Esc: what was made so far)
    QStringList Unreadable;   // slides shown black, each once
    bool SoundAsked = false;
    bool SoundAdded = false;
    QString FfmpegOutput; // the last 4 KB of what the ffmpeg runs printed
};

// The rendered frames in order, each converted once: a frame and how many times it is written, or, after a
// slide's last frame, no frame and the slide's index. Returns false to stop the rendering.
using TVideoFrameSink =
    std::function<bool(std::shared_ptr<const TAviFrame> frame, int64_t repeat, int slideDone)>;
// Renders every frame of the job into sink, holding the two slides of the transition being rendered and
// decoding the one after them meanwhile; returns the slides that could not be read. Raises when a frame
// cannot be made.
QStringList RenderVideoFrames(const TVideoJob& job, TAviFrameConverter& converter,
                              const TVideoFrameSink& sink);

// Renders the job into a fresh temporary AVI in the output's folder, then gives it the output's name:
// directly, or through the two ffmpeg runs when a sound is given (cut, then mux); when the sound cannot be
// added the silent video is kept. A video with sound that ffmpeg could not finish (it printed an error, or
// lacks frames or length of the silent video: a full disk) is a write failure that names ffmpeg's reason. A
// failure removes the temporary files and leaves an earlier output as it was. Nothing temporary outlives the
// call.
TVideoResult MakeVideo(const TVideoJob& job, const TVideoHooks& hooks = {});

// The ffmpeg program: beside this program, else the first on PATH; absolute, or empty when there is none.
QString FindFfmpegProgram();

// "The sound could not be added; the video was saved without sound."
QString SoundNotAddedText();

// Called after every frame the project manager's command writes, with the number written so far (tests).
extern std::function<void(int frames)> VideoFrameHook;
// Called on the rendering thread whenever a slide is handed to the decoding, with its index (tests).
extern std::function<void(int slide)> VideoSlideDecodeHook;
// Called on the decoding thread as the decoding of a slide begins, with its index (tests).
extern std::function<void(int slide)> VideoDecodeBeginsHook;

// Registers "Make VIDEO ..." of the project manager: the video dialog, the replace question, the rendering
// held still by the long-job guard (Esc stops it), the sound step, and the completion question. Call once at
// start.
void RegisterMakeVideoCommand();
void MakeVideoFromProjectManager(TFormProjectNew& form);
