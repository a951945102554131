#include "host/record/video_encoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "os/leftovers.h"
#include "os/safe_file.h"

namespace record {
namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// A recorder killed outright (SIGKILL, a power cut) leaves "<file>.part-<pid>"
// behind, and nothing else would ever remove it; the next recording of the same
// file does (pc/leftovers.h), when the number is that of no running process (a
// recording stopped with Ctrl+Z keeps its file: its process still runs).
void RemoveLeftoverParts(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".part-";
  os::RemoveLeftovers(dir, [&prefix](std::string_view name) {
    if (!name.starts_with(prefix)) return false;
    const std::string number(name.substr(prefix.size()));
    const size_t digits = std::strspn(number.c_str(), "0123456789");
    if (digits == 0 || digits > 9 || digits != number.size()) return false;
    const long pid = std::atol(number.c_str());
    return pid > 0 && !os::ProcessRuns(pid);
  });
}

}  // namespace

struct VideoEncoder::State {
  EncoderSettings settings;
  std::string target;  // the file the video ends up in (settings.path, or where its link leads)
  std::string temporary;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  AVPacket* lastPacket = nullptr;  // intra-only video: the packet of the last picture
  bool intraOnly = false;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  int64_t frames = 0, samples = 0, samplesIn = 0;
  bool fileOpen = false, finished = false, failed = false;

  ~State() { Release(); }

  void Release() {
    if (fileOpen && format && format->pb) avio_closep(&format->pb);
    fileOpen = false;
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    av_packet_free(&lastPacket);
    swr_free(&resampler);
    if (fifo) av_audio_fifo_free(fifo);
    fifo = nullptr;
    if (format) avformat_free_context(format);
    format = nullptr;
  }

  bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    failed = true;
    return false;
  }

  // Open's steps, in order; each false with the reason in *error.
  // The video codec and its stream.
  bool OpenVideo(const AVCodec* videoCodec, std::string* error);
  // The audio codec and its stream.
  bool OpenAudio(const AVCodec* audioCodec, std::string* error);
  // The conversion of the sound given into the codec's format, and its buffers.
  bool SetUpSoundConversion(std::string* error);
  // The picture drawn into and the packets that come out.
  bool MakePicture(const AVCodec* videoCodec, std::string* error);
  // The temporary file, with the container's header written.
  bool OpenFile(const AVOutputFormat* container, std::string* error);

  // Sends one frame (or null to drain) and writes every packet that comes out.
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error) {
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0)
      return Fail(error, std::string("the ") + codec->codec->name + " encoder failed: " + AvError(rc));
    for (;;) {
      rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0)
        return Fail(error, std::string("the ") + codec->codec->name + " encoder failed: " + AvError(rc));
      if (codec == video && intraOnly) {
        av_packet_unref(lastPacket);
        av_packet_ref(lastPacket, packet);
      }
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      rc = av_interleaved_write_frame(format, packet);
      // A failed write (full disk) stays in the I/O context; stop at once.
      if (rc >= 0 && format->pb->error < 0) rc = format->pb->error;
      if (rc < 0) return Fail(error, "cannot write " + temporary + ": " + AvError(rc));
    }
  }

  bool EncodeAudio(bool flush, std::string* error) {
    const int size = audio->frame_size > 0 ? audio->frame_size : 4096;
    while (av_audio_fifo_size(fifo) >= size || (flush && av_audio_fifo_size(fifo) > 0)) {
      const int n = std::min(size, av_audio_fifo_size(fifo));
      int rc = av_frame_make_writable(sound);
      if (rc < 0) return Fail(error, "out of memory for sound: " + AvError(rc));
      // A short last frame is padded with silence when the codec takes only whole ones.
      const bool whole =
          !(audio->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
      sound->nb_samples = whole ? size : n;
      av_samples_set_silence(sound->data, 0, sound->nb_samples, audio->ch_layout.nb_channels,
                             audio->sample_fmt);
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n) != n)
        return Fail(error, "sound buffer failed");
      sound->pts = samples;
      samples += sound->nb_samples;
      if (!Encode(audio, audioStream, sound, error)) return false;
    }
    return true;
  }
};

namespace {

// Why `name` cannot encode `wanted`: another kind of codec (a video codec given for
// the sound, known by its encoder's or its format's name), or none at all.
std::string NotAvailable(const std::string& name, AVMediaType wanted) {
  const char* kind = wanted == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  if (const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str()))
    type = codec->type;
  else if (const AVCodecDescriptor* format = avcodec_descriptor_get_by_name(name.c_str()))
    type = format->type;
  if (type == AVMEDIA_TYPE_VIDEO && wanted == AVMEDIA_TYPE_AUDIO)
    return "\"" + name + "\" is a video codec, not an audio one";
  if (type == AVMEDIA_TYPE_AUDIO && wanted == AVMEDIA_TYPE_VIDEO)
    return "\"" + name + "\" is an audio codec, not a video one";
  return std::string(kind) + " codec \"" + name + "\" is not available in this FFmpeg";
}

// The video codec's settings: FFV1 keeps RGB exactly; every other codec gets
// 4:2:0 YUV at its quality setting.
void SetLosslessVideo(AVCodecContext* video) {
  video->color_range = AVCOL_RANGE_JPEG;
  video->colorspace = AVCOL_SPC_RGB;
  video->color_primaries = AVCOL_PRI_BT709;
  video->color_trc = AVCOL_TRC_IEC61966_2_1;
  av_opt_set_int(video->priv_data, "level", 3, 0);  // multi-threaded slices, checksums
  av_opt_set_int(video->priv_data, "slices", 4, 0);
  av_opt_set_int(video->priv_data, "slicecrc", 1, 0);
}

void SetLossyVideo(AVCodecContext* video, const AVCodec* codec, const EncoderSettings& settings) {
  video->color_range = AVCOL_RANGE_MPEG;
  video->colorspace = settings.bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  video->color_primaries = settings.bt709 ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
  video->color_trc = settings.bt709 ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
  // The area filter puts each chroma sample in the middle of its 2x2 block.
  video->chroma_sample_location = AVCHROMA_LOC_CENTER;
  if (std::strcmp(codec->name, "libx264") == 0) {
    av_opt_set(video->priv_data, "preset", settings.preset.c_str(), 0);
    av_opt_set_int(video->priv_data, "crf", settings.crf, 0);
  } else if (std::strcmp(codec->name, "libvpx-vp9") == 0) {
    av_opt_set_int(video->priv_data, "crf", settings.crf + 14, 0);
    av_opt_set_int(video->priv_data, "cpu-used", 8, 0);
    av_opt_set(video->priv_data, "deadline", "realtime", 0);
    av_opt_set_int(video->priv_data, "row-mt", 1, 0);
    video->bit_rate = 0;
  }
}

}  // namespace

bool VideoEncoder::State::OpenVideo(const AVCodec* videoCodec, std::string* error) {
  video = avcodec_alloc_context3(videoCodec);
  video->width = settings.width;
  video->height = settings.height;
  video->time_base = AVRational{settings.frameRateDen, settings.frameRateNum};
  video->framerate = AVRational{settings.frameRateNum, settings.frameRateDen};
  const bool rgb = videoCodec->id == AV_CODEC_ID_FFV1;
  video->pix_fmt = rgb ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
  video->gop_size = rgb ? 1 : 600;  // lossless: every frame stands alone; else a key frame each 10 s
  if (rgb)
    SetLosslessVideo(video);
  else
    SetLossyVideo(video, videoCodec, settings);
  video->thread_count = 0;  // as many as there are cores
  if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(video, videoCodec, nullptr);
  if (rc < 0)
    return Fail(error, std::string("video codec ") + videoCodec->name + " cannot start: " + AvError(rc));
  videoStream = avformat_new_stream(format, nullptr);
  avcodec_parameters_from_context(videoStream->codecpar, video);
  videoStream->time_base = video->time_base;
  videoStream->avg_frame_rate = video->framerate;
  return true;
}

bool VideoEncoder::State::OpenAudio(const AVCodec* audioCodec, std::string* error) {
  audio = avcodec_alloc_context3(audioCodec);
  audio->sample_rate = settings.sampleRate;
  av_channel_layout_default(&audio->ch_layout, 2);
  audio->sample_fmt = audioCodec->sample_fmts ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  for (const AVSampleFormat* f = audioCodec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_S16) audio->sample_fmt = AV_SAMPLE_FMT_S16;  // no conversion when it takes ours
  audio->time_base = AVRational{1, settings.sampleRate};
  if (audioCodec->id != AV_CODEC_ID_FLAC)
    audio->bit_rate = audioCodec->id == AV_CODEC_ID_OPUS ? 160000 : 256000;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(audio, audioCodec, nullptr);
  if (rc < 0)
    return Fail(error, std::string("audio codec ") + audioCodec->name + " cannot start: " + AvError(rc));
  audioStream = avformat_new_stream(format, nullptr);
  avcodec_parameters_from_context(audioStream->codecpar, audio);
  audioStream->time_base = audio->time_base;
  return true;
}

bool VideoEncoder::State::SetUpSoundConversion(std::string* error) {
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  int rc = swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, settings.sampleRate, &stereo,
                               AV_SAMPLE_FMT_S16, settings.sampleRate, 0, nullptr);
  if (rc < 0 || swr_init(resampler) < 0) return Fail(error, "cannot set up the sound conversion");
  fifo = av_audio_fifo_alloc(audio->sample_fmt, 2, 4096);
  sound = av_frame_alloc();
  sound->format = audio->sample_fmt;
  av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
  sound->sample_rate = settings.sampleRate;
  sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 4096;
  if (av_frame_get_buffer(sound, 0) < 0) return Fail(error, "out of memory for sound");
  return true;
}

bool VideoEncoder::State::MakePicture(const AVCodec* videoCodec, std::string* error) {
  picture = av_frame_alloc();
  picture->format = video->pix_fmt;
  picture->width = settings.width;
  picture->height = settings.height;
  if (av_frame_get_buffer(picture, 0) < 0) return Fail(error, "out of memory for the picture");
  packet = av_packet_alloc();
  lastPacket = av_packet_alloc();
  intraOnly = videoCodec->id == AV_CODEC_ID_FFV1;  // FFV1 here: a key frame at every frame
  return true;
}

bool VideoEncoder::State::OpenFile(const AVOutputFormat* container, std::string* error) {
  // An output given as a symbolic link is written through it, as the programs' other
  // outputs are: the video is made beside the file the link leads to and renamed over
  // that file, and the link stays. The temporary file is beside the target, so the
  // rename at the end stays on one file system.
  target = os::FollowLinks(settings.path);
  RemoveLeftoverParts(target);
  temporary = target + ".part-" + std::to_string(getpid());
  format->url = av_strdup(temporary.c_str());  // the MP4 writer opens it again to move its index
  int rc = avio_open(&format->pb, temporary.c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) return Fail(error, "cannot write " + settings.path + ": " + AvError(rc));
  fileOpen = true;
  AVDictionary* options = nullptr;
  if (std::strcmp(container->name, "mp4") == 0 || std::strcmp(container->name, "mov") == 0)
    av_dict_set(&options, "movflags", "+faststart+write_colr", 0);  // playable while it downloads
  rc = avformat_write_header(format, &options);
  av_dict_free(&options);
  if (rc < 0) return Fail(error, "cannot write " + settings.path + ": " + AvError(rc));
  return true;
}

VideoEncoder::VideoEncoder() : s_(std::make_unique<State>()) {}

VideoEncoder::~VideoEncoder() {
  if (!s_->finished) Abort();
}

int64_t VideoEncoder::FramesWritten() const { return s_->frames; }

bool VideoEncoder::Open(const EncoderSettings& settings, std::string* error) {
  State& s = *s_;
  s.settings = settings;
  av_log_set_level(AV_LOG_ERROR);
  const AVOutputFormat* container = av_guess_format(nullptr, settings.path.c_str(), nullptr);
  if (!container)
    return s.Fail(error, "\"" + settings.path + "\": unknown file type (use .mp4, .mkv or .webm)");
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(settings.videoCodec.c_str());
  if (!videoCodec || videoCodec->type != AVMEDIA_TYPE_VIDEO)
    return s.Fail(error, NotAvailable(settings.videoCodec, AVMEDIA_TYPE_VIDEO));
  const AVCodec* audioCodec = avcodec_find_encoder_by_name(settings.audioCodec.c_str());
  if (!audioCodec || audioCodec->type != AVMEDIA_TYPE_AUDIO)
    return s.Fail(error, NotAvailable(settings.audioCodec, AVMEDIA_TYPE_AUDIO));
  for (const AVCodec* codec : {videoCodec, audioCodec})
    if (avformat_query_codec(container, codec->id, FF_COMPLIANCE_NORMAL) != 1)
      return s.Fail(error, std::string("a ") + container->name + " file cannot hold " + codec->name);

  int rc = avformat_alloc_output_context2(&s.format, container, nullptr, nullptr);
  if (rc < 0) return s.Fail(error, "cannot set up the file: " + AvError(rc));
  return s.OpenVideo(videoCodec, error) && s.OpenAudio(audioCodec, error) && s.SetUpSoundConversion(error) &&
         s.MakePicture(videoCodec, error) && s.OpenFile(container, error);
}

FramePlanes VideoEncoder::NextFrame(std::string* error) {
  FramePlanes out;
  State& s = *s_;
  // The encoder may still hold the last picture; then this copies it, so a
  // repeated frame needs no drawing.
  int rc = av_frame_make_writable(s.picture);
  if (rc < 0) {
    s.Fail(error, "out of memory for the picture");
    return out;
  }
  out.rgb = s.picture->format == AV_PIX_FMT_BGR0;
  for (int i = 0; i < (out.rgb ? 1 : 3); ++i) {
    out.planes[i] = s.picture->data[i];
    out.strides[i] = s.picture->linesize[i];
  }
  return out;
}

bool VideoEncoder::SubmitFrame(std::string* error) {
  State& s = *s_;
  s.picture->pts = s.frames++;
  return s.Encode(s.video, s.videoStream, s.picture, error);
}

bool VideoEncoder::RepeatFrame(std::string* error) {
  State& s = *s_;
  // Every frame of an intra-only codec stands alone, so the same picture makes the
  // same packet: it is written again with the new time instead of encoded again.
  // Only when the encoder has already given back the last frame's packet.
  if (s.intraOnly && s.lastPacket->size > 0 && s.lastPacket->pts == s.frames - 1 && !s.failed) {
    av_packet_unref(s.packet);
    av_packet_ref(s.packet, s.lastPacket);
    s.packet->pts = s.packet->dts = s.frames++;
    s.packet->duration = 1;
    av_packet_rescale_ts(s.packet, s.video->time_base, s.videoStream->time_base);
    s.packet->stream_index = s.videoStream->index;
    int rc = av_interleaved_write_frame(s.format, s.packet);
    if (rc >= 0 && s.format->pb->error < 0) rc = s.format->pb->error;
    if (rc < 0) return s.Fail(error, "cannot write " + s.temporary + ": " + AvError(rc));
    return true;
  }
  if (!NextFrame(error).planes[0]) return false;
  return SubmitFrame(error);
}

bool VideoEncoder::AddAudio(const int16_t* interleaved, int frames, std::string* error) {
  State& s = *s_;
  if (frames <= 0) return true;
  uint8_t** converted = nullptr;
  int rc = av_samples_alloc_array_and_samples(&converted, nullptr, 2, frames, s.audio->sample_fmt, 0);
  if (rc < 0) return s.Fail(error, "out of memory for sound");
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(interleaved)};
  const int got = swr_convert(s.resampler, converted, frames, in, frames);
  bool ok = got >= 0 && av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(converted), got) == got;
  av_freep(&converted[0]);
  av_freep(&converted);
  if (!ok) return s.Fail(error, "sound conversion failed");
  s.samplesIn += frames;
  return s.EncodeAudio(false, error);
}

bool VideoEncoder::Finish(std::string* error) {
  State& s = *s_;
  if (s.failed || !s.fileOpen) {
    Abort();
    return s.Fail(error, "the video file was not written (an earlier step failed)");
  }
  if (!s.EncodeAudio(true, error) || !s.Encode(s.audio, s.audioStream, nullptr, error) ||
      !s.Encode(s.video, s.videoStream, nullptr, error)) {
    Abort();
    return false;
  }
  int rc = av_write_trailer(s.format);
  if (rc >= 0 && s.format->pb->error < 0) rc = s.format->pb->error;
  if (rc < 0) {
    s.Fail(error, "cannot write " + s.temporary + ": " + AvError(rc));
    Abort();
    return false;
  }
  s.fileOpen = false;
  rc = avio_closep(&s.format->pb);
  if (rc < 0) {
    s.Fail(error, "cannot write " + s.temporary + ": " + AvError(rc));
    Abort();
    return false;
  }
  if (std::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
    s.Fail(error, "cannot name the file " + s.settings.path + ": " + std::strerror(errno));
    Abort();
    return false;
  }
  s.finished = true;
  s.Release();
  return true;
}

void VideoEncoder::Abort() {
  State& s = *s_;
  const bool hadFile = s.fileOpen || (!s.finished && !s.temporary.empty());
  s.Release();
  if (hadFile && !s.finished) std::remove(s.temporary.c_str());
  s.finished = true;  // nothing more to do
}

}  // namespace record
