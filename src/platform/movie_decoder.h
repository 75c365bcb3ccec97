// Movie decoding for the movie player: a container and its best picture and
// sound streams read through the caller's bounded input, decoded on a thread
// of the decoder's own. Pictures come out as 32-bit BGRA rows of the
// picture's exact size, converted on the window thread as it uploads them, a
// band of rows at a time, so that no whole converted copy of each picture
// goes from one processor's cache to another's; the sound plays
// through a looping buffer of the mixer. The clock is the platform's
// millisecond clock, so tests drive it with the manual clock.
#pragma once

#include <cstdint>

namespace platform {

// The bytes of one movie, owned by the caller until the decoder closes them.
struct MovieInput {
  void* context = nullptr;
  // Up to n bytes from the current position: the count, 0 at the end, -1 on an error.
  int (*read)(void* context, uint8_t* buffer, int n) = nullptr;
  // To an absolute offset inside [0, size]: 1 done, 0 refused.
  int (*seek)(void* context, int64_t offset) = nullptr;
  int64_t size = 0;
  // Called once when the decoder is done with the input (also when opening fails).
  void (*close)(void* context) = nullptr;
  // What stderr calls the movie when it is refused (or its sound is); copied; may be null.
  const char* name = nullptr;
};

struct MovieDecoder;

// What a movie can carry: larger or stranger claims come from damaged files,
// and setting them up would cost seconds and gigabytes.
inline constexpr int kMaxMoviePictureSide = 8192;
inline constexpr int kMinMovieSoundRate = 4000;
inline constexpr int kMaxMovieSoundRate = 384000;
inline constexpr int kMaxMovieSoundChannels = 8;

struct MovieStreamInfo {
  int width = 0;
  int height = 0;
  double duration = 0;  // seconds: the header's, or where the data ended when that is sooner
  // A sound within the limits its header claims; its decoder is opened as
  // decoding starts, and a sound whose decoder will not open is left out then.
  bool hasSound = false;
  bool opaque = true;  // no picture so far came from a format with alpha
};

// Null when the bytes hold no picture stream that decodes (the first picture
// is decoded before this returns). The clock stands at 0, stopped. A picture
// or a sound whose header claims what no movie carries (kMaxMoviePictureSide,
// the sound limits) is refused before anything is set up for it, with one
// line on stderr: the movie, or its sound (the pictures then play silent).
// A movie whose first picture the decoder is refused the memory for is
// refused there, with one line on stderr, rather than after every packet.
MovieDecoder* OpenMovieDecoder(const MovieInput& input);
// Joins the decoding thread, frees the sound buffer and closes the input.
void CloseMovieDecoder(MovieDecoder* decoder);

MovieStreamInfo GetMovieStreamInfo(MovieDecoder* decoder);
// Starts or continues the clock and the sound.
void PlayMovieDecoder(MovieDecoder* decoder);
// Stops the clock and the sound where they are.
void StopMovieDecoder(MovieDecoder* decoder);
bool IsMovieDecoderPlaying(MovieDecoder* decoder);
// Seconds on the clock; it runs on past the end while playing.
double GetMovieDecoderPosition(MovieDecoder* decoder);
// True once decoding has run out of pictures and sound and the clock has
// passed the last of them: the movie is over whatever its header claimed.
bool HasMovieDecoderPlayedOut(MovieDecoder* decoder);
// Moves the clock and the decoding to a time (seconds).
void SeekMovieDecoder(MovieDecoder* decoder, double seconds);
// Attenuation of the sound in hundredths of a decibel (-10000 silent).
void SetMovieDecoderVolume(MovieDecoder* decoder, int32_t millibels);

// The newest decoded picture due at the clock, when it is newer than the one
// numbered *serial: deliver (context, rows, pitch, top, count) sees its
// pixels, bands of `count` rows from row `top`, in order from the top until
// every row has come; *serial takes its number, and the result is true.
using MovieFrameSink = void (*)(void* context, const uint8_t* pixels, int pitch, int top, int rows);
bool TakeDueMovieFrame(MovieDecoder* decoder, uint64_t* serial, MovieFrameSink deliver, void* context);
// Delivers the picture TakeDueMovieFrame last delivered once more, as it
// did; false when none was. The window thread's.
bool DeliverShownMovieFrame(MovieDecoder* decoder, MovieFrameSink deliver, void* context);

// Seconds until the next decoded picture not yet taken is due on the clock
// (0 when one is due now); negative when none is decoded yet.
double SecondsToNextMovieFrame(MovieDecoder* decoder);

// Decoding threads running now (tests check that closing joins them).
int RunningMovieDecoderThreads();

}  // namespace platform
