// File formats the music player reads and writes itself: the playing time of a Standard MIDI File from its
// tempo map, and the RIFF/WAV file of a recording.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/media/AudioBackend.h"

// Playing time of a Standard MIDI File (also inside a RIFF "RMID" wrapper) in milliseconds: the time of the
// last event of the longest track (formats 0 and 1) or of all tracks one after another (format 2), with
// every tempo change applied. Returns -1 for data that is not a readable MIDI file.
int MidiLengthMs(const QByteArray& data);
int MidiFileLengthMs(const QString& path);

// The 44-byte header of a PCM WAV file with the given data size.
QByteArray WavHeader(int sampleRate, int channels, int bitsPerSample, quint32 dataBytes);
// Writes a 16-bit PCM WAV file completely or not at all. Returns false with a reason on failure.
bool WriteWavFile(const QString& path, const TPcmBuffer& pcm, QString* error = nullptr);
