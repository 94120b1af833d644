// The media device's error: an operation of the music player that fails raises it with a device error
// number and a message, as the slide show's play list shows them ("Error <number>: <message>").
#pragma once

#include "platform/core/Errors.h"

// Device error numbers, kept in the range the play list has always shown.
enum TMediaErrorCode : int {
    MediaErrNone = 0,
    MediaErrNotOpen = 257,
    MediaErrHardware = 262,
    MediaErrFileNotFound = 275,
    MediaErrFileNotSaved = 286,
    MediaErrInvalidFile = 296,
    MediaErrFileNameRequired = 304,
    MediaErrNoCaptureDevice = 326,
};

// The message of a device error number.
QString MediaErrorText(int code);

class EMCIDeviceError : public EQuorvaneError {
public:
    EMCIDeviceError(int code, const QString& message) : EQuorvaneError(message), fCode(code) {}
    int Code() const { return fCode; }
    // "Error <number>: <message>".
    QString BoxText() const;

private:
    int fCode;
};
