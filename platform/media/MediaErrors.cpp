// Texts of the media device's errors.
#include "platform/media/MediaErrors.h"

// Maps a device error number to its message by exact match on the enum values, so any other
// number, negative or unlisted, gets the generic text below.
QString MediaErrorText(int code) {
    switch (code) {
    // Zero is not a failure: its text reports the command as carried out.
    case MediaErrNone:
        return QStringLiteral("The specified command was carried out.");
    case MediaErrNotOpen:
        return QStringLiteral("The device is not open.");
    case MediaErrHardware:
        return QStringLiteral("The sound device could not be started.");
    case MediaErrFileNotFound:
        return QStringLiteral("Cannot find the specified file. Make sure the path and filename are correct.");
    case MediaErrFileNotSaved:
        return QStringLiteral(
            "The file was not saved. Make sure your system has sufficient disk space or has "
            "an intact network connection.");
    case MediaErrInvalidFile:
        return QStringLiteral("The specified file cannot be played. The file may be corrupt, or not in a "
                              "format that can be played.");
    case MediaErrFileNameRequired:
        return QStringLiteral("A file name must be specified.");
    case MediaErrNoCaptureDevice:
        return QStringLiteral("No sound recording device is available. Connect a microphone and try again.");
    // Any number outside the enum, including ones a device may report, ends here.
    default:
        return QStringLiteral("Unknown device error.");
    }
}

// Puts the stored number before Message(), the text given at construction; MediaErrorText is not
// consulted, so code 275 with message "x" shows "Error 275: x".
QString EMCIDeviceError::BoxText() const {
    return QStringLiteral("Error %1: %2").arg(fCode).arg(Message());
}
