// File formats the music player reads and writes itself: the playing time of a Standard MIDI File from its
// tempo map, the RIFF/WAV file of a recording, and where a sound file stored among other bytes ends.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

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

// Up to n bytes of stored data from offset at on (fewer at its end, none past it).
using TStoredBytes = std::function<QByteArray(qint64 at, qint64 n)>;
// The size in bytes of the sound file at the start of `available` stored bytes, as the file's own structure
// tells it: a RIFF file (WAV, RMID) by its size field, a Standard MIDI File by its header and chunks, an Ogg
// file by its pages up to the end of its last stream, an MPEG audio file (MP3) by its run of frames of one
// kind, with an ID3v2 tag before them and APE and ID3v1 tags after them. -1 when the bytes start with none of
// these, or with one that cannot be followed; never more than available.
qint64 SoundFileSize(const TStoredBytes& read, qint64 available);
