// The video's frame schedule. Built without -ffast-math: the counts rest on exact float and double steps.
#include "projects/VideoFrames.h"

#include <cmath>

namespace {
QString TwoDigits(qint64 value) {
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}
} // namespace

QString FormatHms(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - hours * 60;
    return TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(seconds % 60);
}

float TransitionSeconds(int durationMs) {
    return float(durationMs * 0.001);
}

int64_t HoldFrames(double s, float d, int rate) {
    // The frame counter is a float compared with a double product: exactly ceil of the product.
    const double frames = (s - double(d)) * rate;
    if (!(frames > 0)) return 0;
    return int64_t(std::ceil(frames));
}

TTransitionProgress::TTransitionProgress(int rate, float d) {
    if (!(d > 0) || rate < 1) return;
    fStep = float(100.0 / rate / double(d));
    fP = fStep;
    fDone = false;
}

bool TTransitionProgress::Next(int& percent) {
    if (fDone || !(fP <= 100.0f)) {
        fDone = true;
        return false;
    }
    percent = fP >= 100.0f ? 100 : int(std::lround(fP));
    const float next = fP + fStep;
    // A step too small to move the running value any further would never reach the end.
    if (next == fP) fDone = true;
    fP = next;
    return true;
}

std::vector<int> TransitionProgressList(int rate, float d) {
    std::vector<int> list;
    TTransitionProgress progress(rate, d);
    int percent = 0;
    while (progress.Next(percent)) list.push_back(percent);
    return list;
}

int64_t CutFrames(float d, int rate) {
    if (!(d > 0)) return 0;
    return int64_t(std::ceil(double(d) * rate));
}

qint64 AddSlideLengthMs(qint64 lengthMs, double s, float d) {
    lengthMs = qint64(std::trunc(double(lengthMs) + (s - double(d)) * 1000));
    return qint64(std::trunc(double(lengthMs) + double(d) * 1000));
}

TVideoSchedule MakeVideoSchedule(const std::vector<double>& seconds, int rate, int durationMs,
                                 bool enableTransition) {
    TVideoSchedule schedule;
    const float d = TransitionSeconds(durationMs);
    if (enableTransition) {
        TTransitionProgress progress(rate, d);
        int percent = 0;
        while (progress.Next(percent)) ++schedule.TransitionFrames;
    } else {
        schedule.TransitionFrames = CutFrames(d, rate);
    }
    for (double s : seconds) {
        schedule.Hold.push_back(HoldFrames(s, d, rate));
        schedule.TotalFrames += schedule.Hold.back() + schedule.TransitionFrames;
        schedule.VideoLengthMs = AddSlideLengthMs(schedule.VideoLengthMs, s, d);
    }
    return schedule;
}
