// The video's frame schedule: how many frames each slide is held, the progress of every transition frame,
// the cut frames and the video's length, computed in the same single- and double-precision steps as ever,
// since the frame counts depend on them; and the "HH:MM:SS" text of a length.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Whole seconds as "HH:MM:SS", each part at least two digits; hours may have more.
QString FormatHms(qint64 seconds);

// The transition length in seconds, single precision (1000 ms gives 1, 700 gives 0.699999988).
float TransitionSeconds(int durationMs);

// Frames a slide of s seconds is held before its transition of d seconds: ceil((s - d) x rate), none when
// s <= d.
int64_t HoldFrames(double s, float d, int rate);

// The running progress of a transition's frames: step = 100 / rate / d and every value are single
// precision, each frame's percentage is the running value rounded half away from zero, or 100 once the value
// reaches 100. Nothing when d <= 0 (no transition at all) or the step is above 100.
class TTransitionProgress {
public:
    TTransitionProgress(int rate, float d);
    // The next frame's percentage; false when the transition has no more frames.
    bool Next(int& percent);

private:
    float fStep = 0;
    float fP = 0;
    bool fDone = true;
};
std::vector<int> TransitionProgressList(int rate, float d);

// Frames of a cut when transitions are off: ceil(d x rate), none for d <= 0.
int64_t CutFrames(float d, int rate);

// The video's length after one more slide: truncated toward zero after the hold (s - d) and again after the
// transition d, both in milliseconds.
qint64 AddSlideLengthMs(qint64 lengthMs, double s, float d);

// The whole schedule of a video: hold frames per slide, the transition (or cut) frames after each slide, the
// frame total and the length the sound is cut to.
struct TVideoSchedule {
    std::vector<int64_t> Hold;
    int64_t TransitionFrames = 0; // after every slide, the last included
    int64_t TotalFrames = 0;
    qint64 VideoLengthMs = 0;
};
TVideoSchedule MakeVideoSchedule(const std::vector<double>& seconds, int rate, int durationMs,
                                 bool enableTransition);
