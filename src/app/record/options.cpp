/*
 * Turns the recorder's command line into an Options value in stages: ReadArguments walks the
 * arguments in order, each option's reader checks its value and stores it, and a Given notes what
 * the user named explicitly. Then, unless --help was seen, LosslessDefaults fills the name and
 * size for --lossless, ChooseCodecs picks encoders from the output's extension and refuses lossy
 * ones under --lossless, and CheckSection refuses an empty --from/--to span. The first error stops
 * everything, with its text in *error, and the caller's Options is written only when all stages
 * pass.
 */
#include "app/record/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "pc/display.h"
#include "start/start.h"

namespace record {
namespace {

// Upper bound shared by --from and --to, in seconds.
constexpr double kMaxSeconds = 86400;          // a day of video is more than anyone records
// Inclusive bounds on each side of --size, checked in ParseSize.
constexpr long kMinSide = 2, kMaxSide = 8192;  // frame sizes the encoders take

// Lower-cased text after the last dot, or empty when there is no dot or the last dot lies in a
// directory name: "A.MKV" gives "mkv", "out/v.1/clip" gives "" because the dot comes before the
// slash, and a name ending in a dot also gives "".
std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Short names for the usual encoders, each for its own kind (so that a video codec
// given for the sound is reported under the name it was given); anything else is
// taken as libavcodec's name.
std::string VideoEncoderName(const std::string& name) {
  if (name == "h264" || name == "x264") return "libx264";
  if (name == "vp9") return "libvpx-vp9";
  return name;
}
std::string AudioEncoderName(const std::string& name) { return name == "opus" ? "libopus" : name; }

// x264's speed presets, fastest first.
constexpr const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

// Encoders that keep every sample as it is; the recorder writes a picture exactly
// only through FFV1 (RGB): every other video encoder gets 4:2:0 YUV.
bool LosslessAudio(const std::string& name) {
  // rfind from position 0 tests only the start, so every signed PCM variant (pcm_s16le, pcm_s24le,
  // ...) is accepted.
  return name == "flac" || name == "alac" || name == "wavpack" || name == "tta" ||
         name.rfind("pcm_s", 0) == 0;
}

// Accepts "WxH" or "WXH" with nothing after the height; strtol also lets leading spaces and a sign
// through, while "640x" fails because no digits follow the x. Only the range is checked here,
// evenness is left to ReadSize, and the outputs are written only on success.
bool ParseSize(const char* text, int* width, int* height) {
  char* end = nullptr;
  long w = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0') return false;
  if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

const char* UsageText() {
  return "Usage: record [options] [OUTPUT]\n"
         "Renders the intro (VUNT.XM and ZOK.PCX from the working directory) into a\n"
         "video file, frame by frame as a monitor shows it, with its music, faster\n"
         "than it plays.\n"
         "\n"
         "  OUTPUT               the file to write (default VUNT.mp4; VUNT.mkv with\n"
         "                       --lossless). The extension picks the container:\n"
         "                       .mp4 H.264 + AAC, .mkv H.264 + Opus, .webm VP9 + Opus\n"
         "  --size WxH           frame size, even numbers (default 1920x1080; with\n"
         "                       --lossless 640x480). The 4:3 picture is made as large\n"
         "                       as fits, with black bars; whole multiples of 640x480\n"
         "                       (1280x960, 1920x1440, ...) need no filtering at all\n"
         "  --scale MODE         how the picture fills the frame: sharp (the default,\n"
         "                       above), whole (the largest whole factor, black\n"
         "                       around it), fill (the 4:3 box, nearest-neighbour)\n"
         "                       or stretch (the whole frame, nearest-neighbour)\n"
         "  --lossless           FFV1 video and FLAC sound in Matroska (.mkv): every\n"
         "                       frame decodes to exactly what the display showed\n"
         "  --video-codec NAME   h264, vp9, ffv1 or another FFmpeg encoder name\n"
         "  --audio-codec NAME   aac, opus, flac or another FFmpeg encoder name\n"
         "  --no-sound           a silent sound track (the music is mixed otherwise,\n"
         "                       also when PIM.CFG chose \"No Sound\" for live runs)\n"
         "  --crf N              quality of H.264/VP9, lower is better (default 18)\n"
         "  --preset NAME        H.264 speed preset (default veryfast)\n"
         "  --from SECONDS       start the recording SECONDS into the intro (counted\n"
         "                       from its graphics part); its frames are those of a\n"
         "                       whole recording from that moment, its sound too\n"
         "  --to SECONDS         end the recording SECONDS into the intro; without it\n"
         "                       the recording ends with the intro, and a module that\n"
         "                       never reaches the intro's end is refused after twice\n"
         "                       its length\n"
         "  --stats              print where the time went (intro, conversion, encoding)\n"
         "  --help               this text\n"
         "\n"
         "A progress bar is shown on standard error when it is a terminal. The file is\n"
         "written under a temporary name and renamed when complete, so OUTPUT never\n"
         "holds a partial file. Exit codes: 0 done, 1 bad command line, 2 the intro's\n"
         "files are unusable (also: the music never ends the intro), 4 the video file\n"
         "could not be written, 128 + the signal's number when a signal stopped it\n"
         "(130 Ctrl+C, 143 SIGTERM, 129 SIGHUP), 255 the sound kit failed.\n";
}

namespace {

// What the command line gave beyond the options' values.
struct Given {
  // Set only when the user named them, so LosslessDefaults replaces defaults and never a given
  // value.
  bool output = false, size = false;
  // Kept as typed so the error messages quote the user's spelling, not the expanded libavcodec
  // name.
  std::string video, audio;  // the codecs' names as given
};

// Each reads its option's value v into *o; false with the reason in *error.
bool ReadSize(const char* v, Options* o, std::string* error) {
  // One message covers both a malformed text and a side out of range.
  if (!ParseSize(v, &o->width, &o->height)) {
    *error = std::string("--size ") + v + ": give WIDTHxHEIGHT, each an even number from " +
             std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) + ", e.g. 1920x1080";
    return false;
  }
  // Checked after the range, so "641x480" gets the even-number message.
  if (o->width % 2 || o->height % 2) {
    *error = std::string("--size ") + v + ": width and height must be even";
    return false;
  }
  return true;
}

bool ReadCrf(const char* v, Options* o, std::string* error) {
  char* end = nullptr;
  long crf = std::strtol(v, &end, 10);
  // The whole value must be a decimal integer from 0 to 51: "18x" leaves end on the x and "" reads
  // nothing, so both are refused.
  if (end == v || *end || crf < 0 || crf > 51) {
    *error = std::string("--crf ") + v + ": give a number from 0 to 51";
    return false;
  }
  o->crf = static_cast<int>(crf);
  return true;
}

bool ReadTo(const char* v, Options* o, std::string* error) {
  double to = 0;
  // Zero is refused because Options uses to == 0 to mean the intro's own end.
  if (!vunt::ParseDecimalSeconds(v, &to) || !(to > 0) || to > kMaxSeconds) {
    *error = std::string("--to ") + v + ": give the seconds to record, more than 0 and at most " +
             std::to_string(static_cast<int>(kMaxSeconds));
    return false;
  }
  o->to = to;
  return true;
}

bool ReadScale(const char* v, Options* o, std::string* error) {
  if (!scale::ParseScaleMode(v, &o->scaleMode)) {
    *error = std::string("--scale ") + v + ": give sharp, whole, fill or stretch";
    return false;
  }
  return true;
}

bool ReadFrom(const char* v, Options* o, std::string* error) {
  double from = 0;
  // Unlike --to, zero is accepted, being the default start.
  if (!vunt::ParseDecimalSeconds(v, &from) || from > kMaxSeconds) {
    *error = std::string("--from ") + v + ": give the seconds where the recording starts, from 0 to " +
             std::to_string(static_cast<int>(kMaxSeconds));
    return false;
  }
  o->from = from;
  return true;
}

bool ReadPreset(const char* v, Options* o, std::string* error) {
  // Exact, case-sensitive match against the ten names; on failure the message lists all of them.
  if (std::find_if(std::begin(kPresets), std::end(kPresets),
                   [v](const char* p) { return std::strcmp(p, v) == 0; }) == std::end(kPresets)) {
    *error = std::string("--preset ") + v + ": give one of";
    for (const char* p : kPresets) *error += std::string(" ") + p;
    return false;
  }
  // Stored into the std::string, so argv need not outlive the Options.
  o->preset = v;
  return true;
}

// The options and the output file, in the order given.
bool ReadArguments(int argc, const char* const* argv, Options* o, Given* given, std::string* error) {
  // Read left to right: a repeated option such as --crf keeps its last value, but a second output
  // name is an error.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument by advancing i, so the loop skips it; at the end of argv it sets
    // the error and returns null. A value starting with a dash is taken as given, so "--to -1"
    // reaches ReadTo.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        *error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--stats") {
      o->stats = true;
    } else if (arg == "--no-sound") {
      o->sound = false;
    } else if (arg == "--lossless") {
      o->lossless = true;
    } else if (arg == "--size") {
      const char* v = value("--size");
      if (!v || !ReadSize(v, o, error)) return false;
      given->size = true;
    } else if (arg == "--video-codec" || arg == "--audio-codec") {
      // The option's own name goes into the message, e.g. "--video-codec needs a value".
      const char* v = value(arg.c_str());
      if (!v) return false;
      // The assignment yields the string, so the raw name lands in Given and the mapped one in
      // Options.
      if (arg == "--video-codec")
        o->videoCodec = VideoEncoderName(given->video = v);
      else
        o->audioCodec = AudioEncoderName(given->audio = v);
    } else if (arg == "--crf") {
      const char* v = value("--crf");
      if (!v || !ReadCrf(v, o, error)) return false;
    } else if (arg == "--to") {
      const char* v = value("--to");
      if (!v || !ReadTo(v, o, error)) return false;
    } else if (arg == "--scale") {
      const char* v = value("--scale");
      if (!v || !ReadScale(v, o, error)) return false;
    } else if (arg == "--from") {
      const char* v = value("--from");
      if (!v || !ReadFrom(v, o, error)) return false;
    } else if (arg == "--preset") {
      const char* v = value("--preset");
      if (!v || !ReadPreset(v, o, error)) return false;
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown option " + arg + " (see --help)";
      return false;
    } else if (given->output) {
      *error = "only one output file, please (got " + o->output + " and " + arg + ")";
      return false;
    } else {
      o->output = arg;
      given->output = true;
    }
  }
  return true;
}

// --lossless writes Matroska at the native size unless told otherwise.
void LosslessDefaults(const Given& given, Options* o) {
  // A given name is kept even when it is not .mkv, and ChooseCodecs then refuses it.
  if (!given.output) o->output = "VUNT.mkv";
  // Replaces the 1920x1080 default with the virtual PC's screen size.
  if (!given.size) o->width = pc::kScreenWidth, o->height = pc::kScreenHeight;  // the native size
}

// The output's file type picks the codecs not given; --lossless takes only codecs
// that keep everything.
bool ChooseCodecs(const Given& given, Options* o, std::string* error) {
  // Runs after LosslessDefaults, so with --lossless and no name the extension is that of
  // "VUNT.mkv".
  const std::string ext = Extension(o->output);
  if (o->lossless && ext != "mkv") {
    *error = "--lossless writes Matroska: give the output a .mkv name (not \"" + o->output + "\")";
    return false;
  }
  std::string video, audio;
  if (o->lossless) {
    video = "ffv1", audio = "flac";
  } else if (ext == "mp4" || ext == "m4v" || ext == "mov") {
    video = "libx264", audio = "aac";
  } else if (ext == "mkv") {
    video = "libx264", audio = "libopus";
  } else if (ext == "webm") {
    video = "libvpx-vp9", audio = "libopus";
  } else {
    *error = "\"" + o->output + "\": unknown file type; use .mp4, .mkv or .webm";
    return false;
  }
  // videoCodec was already mapped, so "--video-codec h264" under --lossless is refused here as
  // libx264, quoting "h264".
  if (o->lossless && !o->videoCodec.empty() && o->videoCodec != "ffv1") {
    *error =
        "--lossless keeps every picture exactly only with the video codec ffv1 (not \"" + given.video + "\")";
    return false;
  }
  if (o->lossless && !o->audioCodec.empty() && !LosslessAudio(o->audioCodec)) {
    *error =
        "--lossless keeps the sound exactly only with a lossless audio codec: flac, alac, wavpack, "
        "tta or pcm_s16le (not \"" +
        given.audio + "\")";
    return false;
  }
  // Codecs given on the command line win and only empty ones take the extension's pair: out.webm
  // with --video-codec h264 writes libx264 video with libopus sound.
  if (o->videoCodec.empty()) o->videoCodec = video;
  if (o->audioCodec.empty()) o->audioCodec = audio;
  return true;
}

bool CheckSection(const Options& o, std::string* error) {
  // to of 0 means no end, so only a set --to is compared; from equal to to is refused as empty.
  if (o.to > 0 && o.from >= o.to) {
    *error = "--from must come before --to (the section would be empty)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  Options o;
  Given given;
  if (!ReadArguments(argc, argv, &o, &given, error)) return false;
  // With --help the output checks are skipped, but errors found while reading the arguments still
  // fail first, so "--help --crf 99" is refused.
  if (!o.help) {
    if (o.lossless) LosslessDefaults(given, &o);
    if (!ChooseCodecs(given, &o, error) || !CheckSection(o, error)) return false;
  }
  *options = o;
  return true;
}

}  // namespace record
